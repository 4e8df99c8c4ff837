#pragma once

#include <QString>

// What a station says about itself in its ICY headers.
struct TStreamInfo {
    QString Name;        // "icy-name", trimmed
    QString Url;         // "icy-url"
    QString Description; // "icy-description"
    bool HasBitrate = false;
    QString BitrateText; // "icy-br" as sent
    int Bitrate = -1;    // "icy-br" as a number; -1 when it is not one
};

// Stream addresses are checked before they are accepted: the ffinfo tool must find ICY headers.
// TuneIn pages are turned into stream addresses by the youtube-dl tool. Blocking, with time limits;
// failures raise EError with the text to show.
class TStreamProbe {
public:
    static constexpr int FFInfoTimeOutMs = 10000;
    static constexpr int YouTubeDLTimeOutMs = 30000;
    static constexpr const char *NoIcyText = "Поток без icy-тегов не поддерживается";

    // tool empty: ffinfo in the program folder.
    static TStreamInfo Probe(const QString &url, const QString &ffinfoTool = {});
    // An address of TuneIn's web site (plain HTTP).
    static bool IsTuneIn(const QString &text);
    // The station's stream address behind a TuneIn page; the tool's answer raises when it is none.
    static QString ResolveTuneIn(const QString &url, const QString &youTubeDLTool = {});
};
