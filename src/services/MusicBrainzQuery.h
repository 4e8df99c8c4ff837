#pragma once

#include <QString>

// Building blocks for MusicBrainz search queries. A value pasted between double quotes must have its
// backslashes and double quotes escaped, or the service answers 400 for a title such as 12" Mix.

// The value with "\" and "\"" preceded by a backslash, for use inside a quoted phrase.
QString MusicBrainzEscape(const QString &value);
// The escaped value enclosed in double quotes: MusicBrainzQuoted("Say \"Hi\"") gives "Say \"Hi\"" quoted.
QString MusicBrainzQuoted(const QString &value);
