#pragma once

#include <QString>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;
struct TPreparedText;

// The folded form of an artist name or track title, as the library stores it beside the name.
QString FoldName(const QString &name);
// Registers the program's SQL functions on a connection: tl_fold(text) (FoldName) and a LOWER that
// folds every alphabet. Neither may appear in an index, trigger, view or check.
void RegisterLibraryFunctions(sqlite3 *db);

// One SQLite connection of one role (user interface, synchronisation, download queue, ...).
// Every statement runs under the connection's mutex, so a connection shared by two threads is
// used by one of them at a time. Prepared statements are cached per statement text.
class TSqlConnection {
public:
    struct TOptions {
        bool ForeignKeys = true;  // cascades from Artist downwards rely on it
        bool Wal = true;          // readers never block the writer; synchronous=NORMAL with it
        bool Create = false;      // never leave an empty file where the library was expected
        int BusyTimeoutMs = 100;  // longer waits are the callers' business (ExecSQLWaitIfLocked)
    };

    explicit TSqlConnection(QString roleName, QString path = {});
    TSqlConnection(QString roleName, QString path, TOptions options);
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;

    const QString &RoleName() const { return FRoleName; }
    const QString &Path() const { return FPath; }
    // Takes effect at the next Open.
    void SetPath(const QString &path);
    const TOptions &Options() const { return FOptions; }

    // Opens and configures the connection; does nothing when it is open. Raises EDatabaseError.
    void Open();
    void Close();
    bool IsOpen() const;

    // Runs a statement text without parameters and without reading rows.
    void ExecDirect(const QString &sql);

    // For TSqlQuery: hold Mutex() while using these.
    std::recursive_mutex &Mutex() { return FMutex; }
    sqlite3 *Handle() const { return FDb; }
    TPreparedText &Prepared(const QString &sql);

private:
    void OpenLocked();
    void CloseLocked();

    QString FRoleName;
    QString FPath;
    TOptions FOptions;
    sqlite3 *FDb = nullptr;
    std::recursive_mutex FMutex;
    struct TCache;
    std::unique_ptr<TCache> FCache;
};
