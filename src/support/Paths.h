#pragma once

#include <QList>
#include <QString>

// Where the program's files live. Folder paths end with "/".
struct TPaths {
    QString ProgramFolder;    // folder of the executable: Resources/, tools
    QString DataFolder;       // per-user data: documents + "/Tunelark/", or $TUNELARK_DATA_DIR
    QString DatabaseFile;     // DataFolder + "data"
    QString ArtistImageFolder;// DataFolder + "image/artist/"
    QString AlbumImageFolder; // DataFolder + "image/album/"
    QString LogFile;          // DataFolder + "Tunelark.log"
    QString BlankDatabase() const { return ProgramFolder + "Resources/db_blank"; }
};

// The process-wide paths, set once at start-up by PrepareDataFolder (or by a test) before workers start.
const TPaths &Paths();
void SetPaths(const TPaths &paths);

// Computes the paths for a program folder: the data folder is $TUNELARK_DATA_DIR when set, else the
// documents folder + "/Tunelark/".
TPaths ComputePaths(const QString &programFolder);

// A backup the schema upgrade left: "<database file>.rev<N>".
struct TRevisionBackup {
    int Revision = 0;
    QString Path;
};
// The backups beside a database file, newest revision first.
QList<TRevisionBackup> RevisionBackups(const QString &databaseFile);

// Prepares the data folder in the start-up order: the folder chain, the copy of the blank database
// (never over an existing file, and not while an interrupted upgrade left its files for the upgrade
// step to recover; a failed copy is not reported), both image folders, the log file.
// Installs the paths process-wide and binds the log.
void PrepareDataFolder(const TPaths &paths);
