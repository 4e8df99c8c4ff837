#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Runs a block in another time zone (POSIX rules such as "XST-10", so no zone database is needed).
class TTimeZoneScope {
public:
    explicit TTimeZoneScope(const char *tz) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~TTimeZoneScope()
    {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool FHad;
    QByteArray FOld;
};
