#pragma once

#include "common/ManualClock.h"
#include "storage/DB.h"
#include "storage/SqlConnection.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// The generated empty library of the program folder.
QString BlankDatabasePath();

// A connection for set-up and checks, beside the ones under test.
TSqlConnection::TOptions HelperOptions(bool create = false);
QVariant Scalar(TSqlConnection &connection, const QString &sql);
qlonglong Count(TSqlConnection &connection, const QString &table, const QString &where = {});

// A temporary folder with a copy of the empty library named "data".
class TTempLibrary {
public:
    TTempLibrary();
    const QString &Path() const { return FPath; }
    QString Folder() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    QString FPath;
};

// A few artists with albums, releases, tracks, sources, a playlist, queue items, events, a concert and
// a biography (see the .cpp for the rows).
void FillSmallLibrary(TSqlConnection &connection);

// A library of revision 0 as older versions left it (no TrackSources, no Radio, Concert without
// location and without a reference to Artist, Playlist(id, name), Favorite), with some rows.
void CreateRevision0(const QString &path);

// Binds the log to a file for the lifetime of the scope; Messages() are the entries without time stamps.
class TLogCapture {
public:
    TLogCapture();
    ~TLogCapture();
    QStringList Messages() const;

private:
    QTemporaryDir FDir;
    QString FPrevious;
};

// A connected TDB on a fresh copy of the empty library, with a manual clock (2026-01-15 12:00).
class TLibraryFixture {
protected:
    TLibraryFixture() { FDb.Connect(); }
    TSqlConnection &Main() { return FDb.Connection(TDbRole::Main); }

    TManualClock FClock;
    TClockScope FClockScope{FClock};
    TTempLibrary FLibrary;
    TDB FDb{FLibrary.Path()};
};
