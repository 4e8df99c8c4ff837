#pragma once

#include <QString>
#include <functional>

// What the backend says about the latest build.
struct TUpdateInfo {
    int Version = 0;   // latest build number
    QString Distrib;   // address of its package
    QString Change;    // what changed, shown to the user
};

// The backend's update check and the package download. Blocking, on the caller's thread; failures
// raise EError with the text to show.
class TUpdateService {
public:
    static constexpr const char *BadReplyText = "Некорректный ответ сервера";
    // A download stops when no byte arrived for this long.
    static constexpr int ReadTimeOutMs = 60000;

    // GET "/api/apps.php?id=4&ver=<build>&lang=ru" on the backend. A reply that is not a JSON object
    // with the three members raises BadReplyText; a transport failure or an error status its message.
    static TUpdateInfo Check(int installedBuild);

    // Where the package of an address is kept: the folder and the address's file name. A name without
    // an extension, or one that could leave the folder, is replaced by "Tunelark-<version>.pkg".
    static QString PackagePath(const QString &downloadFolder, const QString &distrib, int version);
    // The same path with its extension replaced by ".download": the file while it arrives.
    static QString PartialPath(const QString &packagePath);

    // Downloads the address into the package path through its ".download" file, renamed only once
    // every byte has arrived; any failure removes the ".download" file. progress gets the expected size
    // (-1 when the server sends none) and the bytes received so far; stopped ends the download early.
    using TProgress = std::function<void(qint64 expected, qint64 received)>;
    static void Download(const QString &url, const QString &packagePath, const TProgress &progress,
                         const std::function<bool()> &stopped = {});
};
