#pragma once

#include <QString>
#include <QStringList>

// What became of the youtube-dl tool's update.
struct TYouTubeDLUpdateResult {
    QString Tool;          // the file that was looked at
    QString Version;       // what "--version" printed; empty when the tool did not answer
    bool SystemPackage = false; // installed by the distribution, which updates it
    bool Ran = false;      // "-U" was run
    QString Output;        // the output of "-U" (or of "--version" when it failed)
};

// Reports the tool's version and lets it update itself only when it is the user's own copy that can
// write itself; a copy of the distribution (or one the user may not write) is left to the system.
// Blocking, with time limits; runs on a worker.
class TYouTubeDLUpdate {
public:
    static constexpr int VersionTimeOutMs = 30000;
    static constexpr int UpdateTimeOutMs = 300000;

    // The folders the distribution installs programs into.
    static QStringList DefaultSystemPrefixes();

    // tool empty: TYouTubeDL::ToolPath().
    static TYouTubeDLUpdateResult Run(const QString &tool = {}, const QStringList &systemPrefixes = DefaultSystemPrefixes());
    // The user-facing line about the tool.
    static QString Describe(const TYouTubeDLUpdateResult &result);
};
