#pragma once

#include <QtGlobal>

class TSqlQuery;

// How long a worker's write waits for a lock before it fails: a lock that never clears (a stuck program
// holding the library) must not hang the worker for good.
inline constexpr qint64 LockWaitLimitMs = 10 * 60 * 1000;

// Runs a worker's write. While the database is locked by another connection the attempt is logged
// ("ExecSQLWaitIfLocked <name> error: <message>") and repeated after 5 s on Clock(), for at most
// LockWaitLimitMs; then, and on any other failure, it raises EError with the database's message. A text
// of several statements runs as one transaction, so a retry never repeats a part that already landed.
void ExecSQLWaitIfLocked(TSqlQuery &query);
