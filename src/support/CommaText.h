#pragma once

#include <QString>
#include <QStringList>

// A list as one line of items separated by ","; an item holding a blank, a comma, a double quote or a
// control character, and an empty item, is enclosed in double quotes with inner double quotes doubled.
QString ToCommaText(const QStringList &items);

// The inverse of ToCommaText: commas outside double quotes separate items, a quoted part loses its
// quotes and "" inside quotes stands for one double quote. An empty text is an empty list.
QStringList FromCommaText(const QString &text);
