/*
 * Retries a worker's statement while SQLite reports a lock. The wait is timed on Clock()'s
 * monotonic milliseconds, so a change of the wall clock cannot shorten or stretch it.
 */
#include "storage/ExecSQLWaitIfLocked.h"

#include "storage/DatabaseError.h"
#include "storage/SqlQuery.h"
#include "support/Clock.h"
#include "support/Log.h"

namespace {
constexpr qint64 LockRetryMs = 5000;
}

void ExecSQLWaitIfLocked(TSqlQuery &query)
{
    const qint64 start = Clock().MonotonicMs();
    for (;;) {
        try {
            query.Exec();
            return;
        } catch (const EDatabaseError &e) {
            if (!e.IsLocked())
                throw;
            // Checked only after a failed attempt. With attempts every 5 s, the first locked
            // failure at or past 600000 ms raises instead of sleeping again.
            if (Clock().MonotonicMs() - start >= LockWaitLimitMs)
                throw EError(e.Message());
            WriteLog(QStringLiteral("ExecSQLWaitIfLocked ") + query.Name() + QStringLiteral(" error: ") + e.Message());
            Clock().Sleep(LockRetryMs);
        } catch (const EError &) {
            throw;
        } catch (const std::exception &e) {
            throw EError(QString::fromUtf8(e.what()));
        }
    }
}
