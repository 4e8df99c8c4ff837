#pragma once

#include "playback/ConsoleRunner.h"
#include "support/StrictJson.h"

#include <QString>
#include <condition_variable>
#include <mutex>

// Reads a stream's metadata without playing it, through the ffinfo tool beside the program.
// GetMetadata runs on its caller's thread; destroying the object (from another thread) kills a
// running tool and waits until that call has returned.
class TFFInfo {
public:
    static constexpr int DefaultTimeOutMs = 10000;

    // toolPath empty: "ffinfo" in the program folder.
    explicit TFFInfo(QString toolPath = {}, int timeOutMs = DefaultTimeOutMs);
    ~TFFInfo();

    // The tool's {"metadata": {...}} line as an object. Raises EError with the tool's output when
    // it printed no such line, or with a text that says why when it printed nothing.
    TJsonObject GetMetadata(const QString &stream);
    // Kills a running tool; the running GetMetadata raises.
    void Cancel();

    static QString DefaultToolPath();

private:
    QString FToolPath;
    int FTimeOut;
    TConsoleRunner FRunner;
    std::mutex FMutex;
    std::condition_variable FIdle;
    int FRunning = 0;
};
