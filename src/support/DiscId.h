#pragma once

#include <QList>
#include <QString>

// A FreeDB-style disc identifier of a track list (8 lower-case hex digits): the tracks are laid out
// without gaps on a virtual disc starting at 2 seconds; lengths are in milliseconds.
QString DiscId(const QList<qint64> &lengthsMs);
