#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <mutex>

class TSqlConnection;

// Held by every import for its whole length: two source threads importing at once would both miss
// the same new artist and add it twice. Taken before the synchronisation connection's own lock.
std::recursive_mutex &ImportLock();

// Writes of the synchronisation grouped into transactions on its connection: a commit per file costs
// more than reading the file's tags. While a transaction is open this thread holds ImportLock and the
// connection, so other threads' statements on it wait (a batch stays short) and see no half-written
// item. Commit before anything slow or anything that another thread must see: a web request, a
// hand-back to the user-interface thread, waking the download worker.
class TSyncBatch {
public:
    // maxAgeMs: how long a transaction may stay open before CommitIfDue commits it.
    explicit TSyncBatch(TSqlConnection &connection, int maxAgeMs = 40);
    ~TSyncBatch();
    TSyncBatch(const TSyncBatch &) = delete;
    TSyncBatch &operator=(const TSyncBatch &) = delete;

    // Opens a transaction unless one is open. A locked database is waited out (ExecSQLWaitIfLocked).
    void Begin();
    bool IsOpen() const { return FOpen; }
    // Commits the open transaction, if any, and releases the locks. A failed commit rolls back and raises.
    void Commit();
    // Undoes the open transaction, if any, and releases the locks.
    void Rollback();
    // True when the open transaction has been open for maxAgeMs.
    bool Due() const;
    // Commits when Due.
    void CommitIfDue();

private:
    void Release();

    TSqlConnection &FConnection;
    int FMaxAgeMs;
    bool FOpen = false;
    QElapsedTimer FAge;
    std::unique_lock<std::recursive_mutex> FImportLock;
    std::unique_lock<std::recursive_mutex> FConnectionLock;
};
