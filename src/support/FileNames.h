#pragma once

#include <QByteArray>
#include <QString>

// File names as the disk has them. A name that is not valid UTF-8 (written on another system) keeps its
// bytes: each byte of an invalid sequence becomes a character of U+F780..U+F7FF (a private-use block no
// real name uses), and encoding gives the same bytes back, so the file can be read and stored.
QString DecodeFileName(const QByteArray &bytes);
QByteArray EncodeFileName(const QString &name);
