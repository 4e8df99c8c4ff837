#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Reads a captured reply from tests/fixtures.
inline QByteArray ReadFixture(const QString &name)
{
    QFile file(QStringLiteral(SUPPORT_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
