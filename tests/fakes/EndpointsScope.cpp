/*
 * Overrides named endpoint bases for the life of a scope. It writes a new endpoints file that
 * repeats the enclosing file's text and appends name=base lines, points TUNELARK_ENDPOINTS at it
 * and calls ReloadEndpoints. The destructor restores the variable, set or unset, and reloads
 * again. Nesting works because each scope copies its predecessor's file.
 */
#include "fakes/EndpointsScope.h"

#include "fakes/FakeService.h"
#include "support/Endpoints.h"

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

QList<QPair<QString, QString>> TEndpointsScope::At(const TFakeService &fake, const QStringList &names)
{
    QList<QPair<QString, QString>> entries;
    for (const QString &name : names)
        entries.append({name, fake.BaseUrl()});
    return entries;
}

TEndpointsScope::TEndpointsScope(const QString &name, const QString &base)
    : TEndpointsScope(QList<QPair<QString, QString>>{{name, base}})
{
}

TEndpointsScope::TEndpointsScope(const QList<QPair<QString, QString>> &nameToBase)
{
    FHadPrevious = qEnvironmentVariableIsSet("TUNELARK_ENDPOINTS");
    FPrevious = qgetenv("TUNELARK_ENDPOINTS");

    QByteArray text;
    // An unset variable or an unreadable previous file leaves only this scope's entries.
    if (!FPrevious.isEmpty()) {
        QFile previous(QString::fromLocal8Bit(FPrevious));
        if (previous.open(QIODevice::ReadOnly))
            text = previous.readAll() + '\n';
    }
    // Later lines win, so the entries of this scope override the enclosing ones.
    for (const auto &entry : nameToBase)
        text += entry.first.toUtf8() + '=' + entry.second.toUtf8() + '\n';

    // FDir lives as long as the scope, so the file stays readable for reloads and nested scopes
    // until the destructor has reloaded.
    FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid())
        throw std::runtime_error("TEndpointsScope: no temporary folder");
    const QString path = FDir->filePath(QStringLiteral("endpoints"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("TEndpointsScope: cannot write " + path.toStdString());
    file.close();
    qputenv("TUNELARK_ENDPOINTS", path.toLocal8Bit());
    ReloadEndpoints();
}

TEndpointsScope::~TEndpointsScope()
{
    if (FHadPrevious)
        qputenv("TUNELARK_ENDPOINTS", FPrevious);
    else
        qunsetenv("TUNELARK_ENDPOINTS");
    // Reloading after restoring brings back the enclosing scope's table.
    ReloadEndpoints();
}
