#pragma once

#include <QString>
#include <array>

// What the about panel shows: the four parts of the program's version and the maker's addresses.
struct TAboutInfo {
    std::array<int, 4> Version{};
    QString Site;
    QString Social;
    QString Email;

    // "Версия: 1.2.3.4"
    QString VersionText() const;
    // The values this program was built with.
    static TAboutInfo BuiltIn();
};
