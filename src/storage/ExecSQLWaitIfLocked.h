#pragma once

class TSqlQuery;

// Runs a worker's write. While the database is locked by another connection the attempt is logged
// ("ExecSQLWaitIfLocked <name> error: <message>") and repeated after 5 s on Clock(), with no limit;
// any other failure is raised as EError with the same message. A text of several statements runs
// as one transaction, so a retry never repeats a part that already landed.
void ExecSQLWaitIfLocked(TSqlQuery &query);
