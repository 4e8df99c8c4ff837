#pragma once

#include <QString>

// The tags of a file behind a download address, as the import takes them.
struct TRemoteTags {
    bool Opened = false;
    QString Artist;
    QString Title;
    QString Album;
    QString TrackPosition;
    QString RecordedDate;
    qint64 DurationMs = 0; // of the first audio stream
    // The HTTP status of a reply that refused to give the file (not 200 or 206); 0 when none did.
    int RefusedStatus = 0;
    // What reading them cost.
    qint64 BytesRead = 0;
    int Requests = 0;
};

// Reads the tags of a remote file with MediaInfo fed through its buffer interface by our own HTTP
// reader: only the parts MediaInfo asks for are transferred (ranges where the server allows them), and
// a transfer stops as soon as MediaInfo has what it needs. MediaInfo's own opening of addresses is
// never used: it hangs on live streams and downloads whole files.
class TRemoteTagReader {
public:
    static constexpr qint64 MaxBytes = 8 * 1024 * 1024;
    static constexpr int MaxRequests = 16;

    // Opened is false when the address does not answer with media MediaInfo recognises. Transport
    // failures raise (EHttpError).
    static TRemoteTags Read(const QString &url);
};
