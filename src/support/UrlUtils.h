#pragma once

#include <QString>

// Percent-encodes the UTF-8 bytes of a text; only ASCII letters, digits, "-", "." and "_" stay as they are.
QString UrlEncode(const QString &text);

// The value of a query parameter (the text after its first "="), matched by name without regard to case;
// nameLower is given in lower case. Empty when the address has no such parameter.
QString GetUrlParam(const QString &url, const QString &nameLower);

// The text after "://" (or from the start) up to the next "/".
QString GetUrlHost(const QString &url);

// The text after the last "/", or empty when that text has no extension.
QString GetUrlFileName(const QString &url);
