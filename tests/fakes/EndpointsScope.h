#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;
class TFakeService;

// Points named service endpoints at other bases (usually fakes) for the lifetime of the scope:
// writes an endpoints file, sets TUNELARK_ENDPOINTS and reloads the table; the destructor restores
// the previous variable and table. Entries of an enclosing scope stay in force unless overridden.
class TEndpointsScope {
public:
    explicit TEndpointsScope(const QList<QPair<QString, QString>> &nameToBase);
    TEndpointsScope(const QString &name, const QString &base);
    ~TEndpointsScope();
    TEndpointsScope(const TEndpointsScope &) = delete;
    TEndpointsScope &operator=(const TEndpointsScope &) = delete;

    // Every name pointing at the fake.
    static QList<QPair<QString, QString>> At(const TFakeService &fake, const QStringList &names);

private:
    std::unique_ptr<QTemporaryDir> FDir;
    bool FHadPrevious = false;
    QByteArray FPrevious;
};
