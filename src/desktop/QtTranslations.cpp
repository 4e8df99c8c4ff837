/*
 * Installs Qt's Russian translation catalogue, loaded from Qt's translations folder, into the
 * application; a failed load is logged and reported as false.
 */
#include "desktop/QtTranslations.h"

#include "support/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    // "qt_ru" gathers the modules' files (qtbase among them).
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The translator is parented to the application, so a loaded one lives as long as it does;
        // one that failed to load is freed at once.
        delete translator;
        WriteLog(QStringLiteral("Qt translations not found in ") + QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
