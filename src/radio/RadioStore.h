#pragma once

#include "storage/SqlConnection.h"

#include <QList>
#include <QString>

// Kinds of the Radio table's rows (id_type).
enum TRadioType : int {
    rtArtist = 1, // an artist radio: the artist's name, no stream
    rtStream = 2, // an internet station: its name and stream
};

struct TRadioRow {
    int Id = 0;
    int Type = rtStream;
    QString Name;
    QString Stream;
};

// The radio view's own connection to the library and its four statements. Failures raise
// EDatabaseError with SQLite's message (a name already used by another radio among them).
class TRadioStore {
public:
    explicit TRadioStore(const QString &databasePath);

    QList<TRadioRow> Select();
    // Inserts the row and reads its id back.
    int Add(int type, const QString &name, const QString &stream);
    void Delete(int id);

private:
    TSqlConnection FConnection;
};
