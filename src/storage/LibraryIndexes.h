#pragma once

#include <QStringList>

class TSqlConnection;

// The indexes the named queries rely on, as in resources/schema.sql ("CREATE INDEX IF NOT EXISTS").
const QStringList &LibraryIndexStatements();

// Creates the indexes a library lacks: one upgraded from an old revision has none of them.
void EnsureLibraryIndexes(TSqlConnection &connection);

// Folds the names of artists and titles of tracks that another program wrote without their folded
// form (Artist.name_folded, Track.title_folded).
void FillFoldedNames(TSqlConnection &connection);
