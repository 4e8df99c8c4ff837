/*
 * Reads, inserts and deletes rows of the Radio table through the radio view's own named
 * connection; each call prepares a named statement and runs it at once.
 */
#include "radio/RadioStore.h"

#include "storage/SqlQuery.h"

namespace {

const QString RadioAdd = QStringLiteral("INSERT INTO Radio (id_type, name, stream) VALUES (:id_type, :name, :stream)");
const QString RadioGetID = QStringLiteral("SELECT id FROM Radio WHERE id_type=:id_type AND name=:name");
const QString RadioSelect = QStringLiteral("SELECT * FROM Radio");
const QString RadioDel = QStringLiteral("DELETE FROM Radio WHERE id=:id");

} // namespace

TRadioStore::TRadioStore(const QString &databasePath) : FConnection(QStringLiteral("RadioView"), databasePath)
{
}

QList<TRadioRow> TRadioStore::Select()
{
    TSqlQuery select(FConnection, QStringLiteral("qRadioSelect"), RadioSelect);
    select.Exec();
    QList<TRadioRow> rows;
    for (int i = 0; i < select.RowCount(); ++i) {
        const TSqlRows &data = select.Rows();
        // Columns are read by name for each row index, so the column order of SELECT * does not
        // matter.
        rows << TRadioRow{data.Value(i, QStringLiteral("id")).toInt(), data.Value(i, QStringLiteral("id_type")).toInt(),
                          data.Value(i, QStringLiteral("name")).toString(), data.Value(i, QStringLiteral("stream")).toString()};
    }
    return rows;
}

int TRadioStore::Add(int type, const QString &name, const QString &stream)
{
    // An empty stream is bound as SQL NULL, which is how an artist radio stores that it has no
    // stream.
    TSqlQuery(FConnection, QStringLiteral("qRadioAdd"), RadioAdd)
        .Bind(QStringLiteral("id_type"), type)
        .Bind(QStringLiteral("name"), name)
        .Bind(QStringLiteral("stream"), stream.isEmpty() ? QVariant() : QVariant(stream))
        .Exec();
    // The id is looked up again by type and name rather than taken from the insert; 0 is returned
    // when no row matches.
    TSqlQuery id(FConnection, QStringLiteral("qRadioGetID"), RadioGetID);
    id.Bind(QStringLiteral("id_type"), type).Bind(QStringLiteral("name"), name).Exec();
    return id.IsEmpty() ? 0 : id.Value(QStringLiteral("id")).toInt();
}

void TRadioStore::Delete(int id)
{
    TSqlQuery(FConnection, QStringLiteral("qRadioDel"), RadioDel).Bind(QStringLiteral("id"), id).Exec();
}
