#pragma once

#include <QString>

// Escapes a complete address once as a whole: blanks, non-ASCII letters (as their UTF-8 bytes) and
// other characters that may not stand in an address become percent escapes, while the address's own
// delimiters (":", "/", "?", "&", "=", ...) and existing escapes ("%" and two hex digits) stay.
// Values that may hold delimiters of their own must be encoded with UrlEncode before.
QString EscapeWholeAddress(const QString &address);
