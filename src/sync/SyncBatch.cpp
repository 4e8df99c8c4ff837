/*
 * Groups the synchronisation's writes into SQLite transactions held on one connection. Begin takes
 * ImportLock, then the connection's mutex, and opens BEGIN IMMEDIATE. Commit or Rollback ends the
 * transaction and releases both locks. CommitIfDue lets a loop commit once the transaction is
 * older than maxAgeMs. The destructor commits whatever is still open.
 */
#include "sync/SyncBatch.h"

#include "storage/ExecSQLWaitIfLocked.h"
#include "storage/SqlConnection.h"
#include "storage/SqlQuery.h"
#include "support/Log.h"

#include <sqlite3.h>

std::recursive_mutex &ImportLock()
{
    // A function-local static, so every batch shares the one lock.
    static std::recursive_mutex lock;
    return lock;
}

// The locks are deferred: they are taken only by Begin.
TSyncBatch::TSyncBatch(TSqlConnection &connection, int maxAgeMs)
    : FConnection(connection), FMaxAgeMs(maxAgeMs),
      FImportLock(ImportLock(), std::defer_lock), FConnectionLock(connection.Mutex(), std::defer_lock)
{
}

TSyncBatch::~TSyncBatch()
{
    try {
        // A destructor must not throw, so a failed commit is only logged.
        Commit();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("SyncBatch commit error: ") + QString::fromUtf8(e.what()));
    }
}

void TSyncBatch::Begin()
{
    if (FOpen)
        return;
    FImportLock.lock();
    FConnectionLock.lock();
    try {
        FConnection.Open();
        // Already inside a transaction of this thread: nothing to group.
        if (!sqlite3_get_autocommit(FConnection.Handle())) {
            Release();
            return;
        }
        // IMMEDIATE takes the write lock now: a deferred transaction could fail half-way with a lock
        // that cannot be waited out without losing the statements before it.
        TSqlQuery begin(FConnection, QStringLiteral("SyncBatchBegin"), QStringLiteral("BEGIN IMMEDIATE"));
        ExecSQLWaitIfLocked(begin);
    } catch (...) {
        Release();
        throw;
    }
    // Set only once BEGIN has succeeded; on any failure above the locks are released and the error
    // rethrown.
    FOpen = true;
    FAge.start();
}

void TSyncBatch::Commit()
{
    if (!FOpen)
        return;
    // Cleared before COMMIT, so after a failed commit the destructor's Commit does not try again.
    FOpen = false;
    try {
        TSqlQuery commit(FConnection, QStringLiteral("SyncBatchCommit"), QStringLiteral("COMMIT"));
        ExecSQLWaitIfLocked(commit);
    } catch (...) {
        // Rolled back only if SQLite still has the transaction open.
        if (!sqlite3_get_autocommit(FConnection.Handle()))
            sqlite3_exec(FConnection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        Release();
        throw;
    }
    Release();
}

void TSyncBatch::Rollback()
{
    if (!FOpen)
        return;
    FOpen = false;
    if (!sqlite3_get_autocommit(FConnection.Handle()))
        sqlite3_exec(FConnection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    Release();
}

bool TSyncBatch::Due() const
{
    return FOpen && FAge.elapsed() >= FMaxAgeMs;
}

void TSyncBatch::CommitIfDue()
{
    if (Due())
        Commit();
}

void TSyncBatch::Release()
{
    // Unlocked in reverse order; the owns_lock checks make Release harmless when nothing is held.
    if (FConnectionLock.owns_lock())
        FConnectionLock.unlock();
    if (FImportLock.owns_lock())
        FImportLock.unlock();
}
