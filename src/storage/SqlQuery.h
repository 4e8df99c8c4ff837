#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TSqlConnection;

// Rows read by a query: column names and values. NULL reads as a null QVariant, integers as qlonglong,
// reals as double, texts as QString, blobs as QByteArray.
struct TSqlRows {
    QStringList Columns;
    QList<QVariantList> Data;

    int Count() const { return static_cast<int>(Data.size()); }
    // Column lookup ignores case; -1 when there is no such column.
    int IndexOf(const QString &column) const;
    QVariant Value(int row, const QString &column) const;
};

// A named statement text on a connection. Parameters are bound by name (":name", case ignored): every
// occurrence of a name gets the same value, also across the statements of a multi-statement text.
// The statements of a text run in order; a text of several statements runs as one transaction (unless
// the connection is already inside one), so a failed or locked run leaves nothing behind and can be
// run again as a whole. A parameter that was never bound is NULL.
//
// Bound values: a null QVariant is NULL; bool is stored as 1/0; integer kinds as integers; double as
// real; QString as text; QByteArray as blob; QDate as "yyyy-MM-dd"; QDateTime as "yyyy-MM-ddTHH:mm:ss".
//
// Exec reads all rows of the last statement that returns columns and releases the statement at once:
// no cursor stays open on the database between calls. A query object is used by one thread at a time;
// the connection serialises the statements of all its queries.
class TSqlQuery {
public:
    TSqlQuery(TSqlConnection &connection, QString name, QString sql = {});

    const QString &Name() const { return FName; }
    const QString &SQL() const { return FSQL; }
    void SetSQL(const QString &sql) { FSQL = sql; }
    TSqlConnection &Connection() const { return *FConnection; }

    TSqlQuery &Bind(const QString &name, const QVariant &value);
    void ClearParams() { FParams.clear(); }

    // Runs the text; raises EDatabaseError with SQLite's message. Opens the connection if needed.
    TSqlQuery &Exec();

    // Rows of the last run, with a simple cursor over them.
    const TSqlRows &Rows() const { return FRows; }
    int RowCount() const { return FRows.Count(); }
    bool IsEmpty() const { return FRows.Data.isEmpty(); }
    bool Eof() const { return FRow >= FRows.Count(); }
    void First() { FRow = 0; }
    void Next() { ++FRow; }
    // The value of a column in the current row; a null QVariant past the end or for an unknown column.
    QVariant Value(const QString &column) const { return FRows.Value(FRow, column); }

    // Rows changed by the data-changing statements of the last run, and the last inserted row id.
    qint64 RowsAffected() const { return FRowsAffected; }
    qint64 LastInsertId() const { return FLastInsertId; }

private:
    TSqlConnection *FConnection;
    QString FName;
    QString FSQL;
    QHash<QString, QVariant> FParams; // keys folded to lower case
    TSqlRows FRows;
    int FRow = 0;
    qint64 FRowsAffected = 0;
    qint64 FLastInsertId = 0;
};
