#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class TJsonArray;

// A JSON object read strictly: reading an absent member raises EError 'TJSONObject["key"] not found.',
// reading a member of another kind raises EError too. Test IsNull first where a member may be missing.
class TJsonObject {
public:
    TJsonObject() = default;
    explicit TJsonObject(QJsonObject object) : FObject(std::move(object)) {}

    bool Has(const QString &key) const;
    // True when the member is absent or null.
    bool IsNull(const QString &key) const;
    QString Str(const QString &key) const;
    // Accepts a whole number or a text holding one ("42"); anything else raises.
    qint64 Int(const QString &key) const;
    double Num(const QString &key) const;
    bool Bool(const QString &key) const;
    TJsonObject Obj(const QString &key) const;
    TJsonArray Arr(const QString &key) const;

    QStringList Keys() const { return FObject.keys(); }
    const QJsonObject &Raw() const { return FObject; }

private:
    QJsonValue Member(const QString &key) const;

    QJsonObject FObject;
};

// A JSON array read strictly, by index: an index out of range raises 'TJSONArray[i] not found.'.
class TJsonArray {
public:
    TJsonArray() = default;
    explicit TJsonArray(QJsonArray array) : FArray(std::move(array)) {}

    qsizetype Count() const { return FArray.size(); }
    bool IsNull(qsizetype index) const;
    QString Str(qsizetype index) const;
    qint64 Int(qsizetype index) const;
    double Num(qsizetype index) const;
    bool Bool(qsizetype index) const;
    TJsonObject Obj(qsizetype index) const;
    TJsonArray Arr(qsizetype index) const;

    const QJsonArray &Raw() const { return FArray; }

private:
    QJsonValue Item(qsizetype index) const;

    QJsonArray FArray;
};

// The deepest nesting of objects and arrays a reply may have.
inline constexpr int MaxJsonDepth = 64;

// Parses a reply that must be a JSON object (or array); invalid JSON, nesting deeper than
// MaxJsonDepth or another kind raises EError.
TJsonObject ParseJsonObject(const QByteArray &data);
TJsonArray ParseJsonArray(const QByteArray &data);
