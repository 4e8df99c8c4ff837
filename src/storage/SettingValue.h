#pragma once

#include <QVariant>

// Converts a stored settings value to the kind of the reader's default (int, bool, QString, double).
// NULL, "" and a missing row (a null QVariant) give the default; so does a text that does not convert.
// Integers and booleans also read from "true"/"false" and from numeric text, so a value typed in by
// hand works. A default of no kind returns the stored value as it is.
QVariant ConvertSettingValue(const QVariant &stored, const QVariant &def);

// The form a value is stored in: integers and booleans as integers, doubles as text with ".",
// everything else as text.
QVariant StoredSettingValue(const QVariant &value);
