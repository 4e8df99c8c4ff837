#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// File names as the disk has them. A name that is not valid UTF-8 (written on another system) keeps its
// bytes: each byte of an invalid sequence becomes a character of U+F780..U+F7FF (a private-use block no
// real name uses), and encoding gives the same bytes back, so the file can be read and stored.
QString DecodeFileName(const QByteArray &bytes);
QByteArray EncodeFileName(const QString &name);

// Qt's own file classes encode names as UTF-8 and so miss a name kept as bytes: whatever turns a stored
// path into a file on disk goes through these.
bool IsFileOnDisk(const QString &name); // a file, or a link to one
QUrl LocalFileUrl(const QString &name);  // file: address with the name's bytes percent-encoded
QString FileNameOfUrl(const QUrl &url);  // the name a file: address (dropped, sent over the bus) stands for
