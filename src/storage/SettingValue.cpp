/*
 * Converts settings values between the form kept in the table and the kind a reader expects.
 * IsNumberKind is the shared test for numeric QVariant kinds. ToInteger is a tolerant integer
 * parser that serves bool, int and long long defaults. Reading rounds reals to the nearest integer
 * and accepts "true"/"false" text. Writing turns booleans into 1 or 0 and doubles into shortest
 * round-trip text.
 */
#include "storage/SettingValue.h"

#include <QLocale>
#include <cmath>

namespace {

// Bool counts as a number here, so toLongLong gives 0 or 1 for it.
bool IsNumberKind(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Integer of a stored value; false when it has none.
bool ToInteger(const QVariant &stored, qlonglong &out)
{
    // A real value rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3; NaN and the
    // infinities have no integer.
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float) {
        const double d = stored.toDouble();
        if (!std::isfinite(d))
            return false;
        out = static_cast<qlonglong>(std::llround(d));
        return true;
    }
    if (IsNumberKind(stored)) {
        out = stored.toLongLong();
        return true;
    }
    const QString text = stored.toString().trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) {
        out = 1;
        return true;
    }
    if (text.compare(u"false", Qt::CaseInsensitive) == 0) {
        out = 0;
        return true;
    }
    bool ok = false;
    // Whole-number text is tried first so a large value keeps every digit; "3.7" fails here and
    // reaches the double branch, which gives 4.
    out = text.toLongLong(&ok);
    if (ok)
        return true;
    const double d = text.toDouble(&ok); // "." only, no group separators
    if (ok && std::isfinite(d)) {
        out = static_cast<qlonglong>(std::llround(d));
        return true;
    }
    return false;
}

} // namespace

QVariant ConvertSettingValue(const QVariant &stored, const QVariant &def)
{
    if (!stored.isValid() || stored.isNull())
        return def;
    if (stored.typeId() == QMetaType::QString && stored.toString().isEmpty())
        return def;

    switch (def.typeId()) {
    case QMetaType::Bool: {
        qlonglong n = 0;
        return ToInteger(stored, n) ? QVariant(n != 0) : def;
    }
    case QMetaType::Int: {
        qlonglong n = 0;
        return ToInteger(stored, n) ? QVariant(static_cast<int>(n)) : def;
    }
    case QMetaType::LongLong: {
        qlonglong n = 0;
        return ToInteger(stored, n) ? QVariant(n) : def;
    }
    case QMetaType::Double: {
        // Bool and integer kinds convert directly, so true gives 1.0.
        if (IsNumberKind(stored))
            return QVariant(stored.toDouble());
        bool ok = false;
        const double d = stored.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? QVariant(d) : def;
    }
    case QMetaType::QString:
        // Shortest round-trip text, so 0.1 comes back as "0.1" rather than a long decimal
        // expansion.
        if (stored.typeId() == QMetaType::Double)
            return QVariant(QString::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest));
        return QVariant(stored.toString());
    default:
        return stored;
    }
}

QVariant StoredSettingValue(const QVariant &value)
{
    // A missing or null value is stored as a null QVariant, which ConvertSettingValue later reads
    // as the default.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(static_cast<qlonglong>(value.toBool() ? 1 : 0));
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
    default:
        return IsNumberKind(value) ? QVariant(value.toLongLong()) : QVariant(value.toString());
    }
}
