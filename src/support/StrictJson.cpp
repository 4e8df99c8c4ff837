/*
 * Wraps Qt's JSON objects and arrays in readers that raise EError instead of returning defaults
 * when a member is absent, out of range or of another kind. Each typed getter fetches the raw
 * value with Member or Item, which raise 'not found'. It then hands that value to one of the As*
 * converters, together with a TRef naming the position, and these raise 'is not ...'. Parsing
 * first scans the bytes for nesting depth, then runs Qt's parser and checks the top-level kind.
 */
#include "support/StrictJson.h"

#include "support/Errors.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace {

// Names the member being read; the text is built only when a read fails.
struct TRef {
    // Points at the caller's key, which outlives the TRef because each TRef is used only within
    // the call that made it.
    const QString *Key = nullptr;
    qsizetype Index = 0;

    QString Text() const
    {
        // Key 'id' gives TJSONObject["id"]; index 3 gives TJSONArray[3].
        return Key ? QStringLiteral("TJSONObject[\"%1\"]").arg(*Key) : QStringLiteral("TJSONArray[%1]").arg(Index);
    }
};

TRef KeyRef(const QString &key)
{
    return TRef{&key, 0};
}

TRef IndexRef(qsizetype index)
{
    return TRef{nullptr, index};
}

[[noreturn]] void NotFound(const TRef &ref)
{
    throw EError(ref.Text() + QStringLiteral(" not found."));
}

[[noreturn]] void WrongKind(const TRef &ref, const char *kind)
{
    throw EError(ref.Text() + QStringLiteral(" is not ") + QLatin1String(kind) + u'.');
}

QString AsStr(const QJsonValue &v, const TRef &ref)
{
    if (!v.isString())
        WrongKind(ref, "a string");
    return v.toString();
}

qint64 AsInt(const QJsonValue &v, const TRef &ref)
{
    if (v.isDouble()) {
        // Integers are kept exactly by the parser; toDouble would lose digits past 2^53.
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong)
            return var.toLongLong();
        // A double passes only when finite, whole and below 9.2e18 in size, so 3.0 gives 3 while
        // 3.5, 1e19 or NaN raise.
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return static_cast<qint64>(d);
    } else if (v.isString()) {
        bool ok = false;
        // A text is trimmed first, so ' 42 ' reads as 42; '4.2' fails and raises.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    WrongKind(ref, "an integer");
}

double AsNum(const QJsonValue &v, const TRef &ref)
{
    if (!v.isDouble())
        WrongKind(ref, "a number");
    return v.toDouble();
}

bool AsBool(const QJsonValue &v, const TRef &ref)
{
    if (!v.isBool())
        WrongKind(ref, "a boolean");
    return v.toBool();
}

TJsonObject AsObj(const QJsonValue &v, const TRef &ref)
{
    if (!v.isObject())
        WrongKind(ref, "an object");
    return TJsonObject(v.toObject());
}

TJsonArray AsArr(const QJsonValue &v, const TRef &ref)
{
    if (!v.isArray())
        WrongKind(ref, "an array");
    return TJsonArray(v.toArray());
}

// Refuses nesting deeper than any reply of the services needs, before the parser builds anything.
void CheckJsonDepth(const QByteArray &data)
{
    // Counts brackets outside strings only, so a string value such as "[[[" adds no depth; a
    // backslash skips the next byte, so an escaped quote does not end the string.
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // With MaxJsonDepth at 64, the 65th open bracket raises, giving its byte offset.
            if (++depth > MaxJsonDepth)
                throw EError(QStringLiteral("Invalid JSON reply: nested deeper than %1 levels at offset %2").arg(MaxJsonDepth).arg(i));
        } else if (c == '}' || c == ']') {
            // Unbalanced closers are left for the parser to reject.
            --depth;
        }
    }
}

QJsonDocument ParseDocument(const QByteArray &data)
{
    CheckJsonDepth(data);
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Qt reports the failure through error, not through the returned document, which is then
    // empty.
    if (error.error != QJsonParseError::NoError)
        throw EError(QStringLiteral("Invalid JSON reply: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    return doc;
}

} // namespace

QJsonValue TJsonObject::Member(const QString &key) const
{
    const auto it = FObject.constFind(key);
    if (it == FObject.constEnd())
        NotFound(KeyRef(key));
    return it.value();
}

bool TJsonObject::Has(const QString &key) const
{
    return FObject.contains(key);
}

bool TJsonObject::IsNull(const QString &key) const
{
    const auto it = FObject.constFind(key);
    // An absent key and an explicit null both count as null; Has tells the two apart.
    return it == FObject.constEnd() || it.value().isNull();
}

QString TJsonObject::Str(const QString &key) const
{
    return AsStr(Member(key), KeyRef(key));
}

qint64 TJsonObject::Int(const QString &key) const
{
    return AsInt(Member(key), KeyRef(key));
}

double TJsonObject::Num(const QString &key) const
{
    return AsNum(Member(key), KeyRef(key));
}

bool TJsonObject::Bool(const QString &key) const
{
    return AsBool(Member(key), KeyRef(key));
}

TJsonObject TJsonObject::Obj(const QString &key) const
{
    return AsObj(Member(key), KeyRef(key));
}

TJsonArray TJsonObject::Arr(const QString &key) const
{
    return AsArr(Member(key), KeyRef(key));
}

QJsonValue TJsonArray::Item(qsizetype index) const
{
    // Negative indexes are refused too, and the message names them as given, e.g. TJSONArray[-1]
    // not found.
    if (index < 0 || index >= FArray.size())
        NotFound(IndexRef(index));
    return FArray.at(index);
}

bool TJsonArray::IsNull(qsizetype index) const
{
    // Unlike Item, an out-of-range index counts as null instead of raising.
    return index < 0 || index >= FArray.size() || FArray.at(index).isNull();
}

QString TJsonArray::Str(qsizetype index) const
{
    return AsStr(Item(index), IndexRef(index));
}

qint64 TJsonArray::Int(qsizetype index) const
{
    return AsInt(Item(index), IndexRef(index));
}

double TJsonArray::Num(qsizetype index) const
{
    return AsNum(Item(index), IndexRef(index));
}

bool TJsonArray::Bool(qsizetype index) const
{
    return AsBool(Item(index), IndexRef(index));
}

TJsonObject TJsonArray::Obj(qsizetype index) const
{
    return AsObj(Item(index), IndexRef(index));
}

TJsonArray TJsonArray::Arr(qsizetype index) const
{
    return AsArr(Item(index), IndexRef(index));
}

TJsonObject ParseJsonObject(const QByteArray &data)
{
    const QJsonDocument doc = ParseDocument(data);
    // A valid array at top level is refused here, and ParseJsonArray likewise refuses an object.
    if (!doc.isObject())
        throw EError(QStringLiteral("JSON reply is not an object."));
    return TJsonObject(doc.object());
}

TJsonArray ParseJsonArray(const QByteArray &data)
{
    const QJsonDocument doc = ParseDocument(data);
    if (!doc.isArray())
        throw EError(QStringLiteral("JSON reply is not an array."));
    return TJsonArray(doc.array());
}
