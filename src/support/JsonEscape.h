#pragma once

#include <QString>

// Escapes a text for use inside a JSON string of the remote-control replies: ASCII stays, every other
// UTF-16 code unit becomes "\uXXXX", a double quote and a backslash get a backslash, other control
// characters become "\u00XX", and a CR LF pair is dropped.
QString JsonEscape(const QString &text);
