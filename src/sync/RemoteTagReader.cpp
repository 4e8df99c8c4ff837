#include "sync/RemoteTagReader.h"

#include "services/ServiceHttp.h"

#include <MediaInfo/MediaInfo.h>

namespace {

constexpr ZenLib::int64u NoGoTo = ZenLib::int64u(-1);
constexpr size_t Finalized = 0x08;

QString Get(MediaInfoLib::MediaInfo &info, MediaInfoLib::stream_t kind, const wchar_t *parameter)
{
    return QString::fromStdWString(info.Get(kind, 0, parameter)).trimmed();
}

// The size of the whole file from a 206's Content-Range or a 200's Content-Length; -1 when unknown.
qint64 TotalSize(const THttpResponse &response)
{
    const QByteArray range = response.Header("Content-Range");
    if (!range.isEmpty()) {
        const qsizetype slash = range.lastIndexOf('/');
        bool ok = false;
        const qint64 total = slash >= 0 ? range.mid(slash + 1).trimmed().toLongLong(&ok) : -1;
        return ok ? total : -1;
    }
    bool ok = false;
    const qint64 length = response.Header("Content-Length").toLongLong(&ok);
    return ok ? length : -1;
}

class TFeeder {
public:
    explicit TFeeder(TRemoteTags &tags) : FTags(tags) {}

    MediaInfoLib::MediaInfo Info;
    bool Done = false;
    ZenLib::int64u GoTo = NoGoTo;

    // Feeds a chunk that starts at the current position; false once MediaInfo wants no more of this
    // transfer (finished, or it asks for another place).
    bool Feed(const QByteArray &chunk)
    {
        FTags.BytesRead += chunk.size();
        const size_t status = Info.Open_Buffer_Continue(reinterpret_cast<const ZenLib::int8u *>(chunk.constData()),
                                                        size_t(chunk.size()));
        Position += chunk.size();
        if (status & Finalized) {
            Done = true;
            return false;
        }
        GoTo = Info.Open_Buffer_Continue_GoTo_Get();
        if (GoTo != NoGoTo)
            return false;
        return FTags.BytesRead < TRemoteTagReader::MaxBytes;
    }

    qint64 Position = 0;

private:
    TRemoteTags &FTags;
};

} // namespace

TRemoteTags TRemoteTagReader::Read(const QString &url)
{
    TRemoteTags tags;
    TFeeder feeder(tags);
    feeder.Info.Option(L"ParseSpeed", L"0");

    // The first transfer learns the size and whether ranges work; it ends after its first chunk.
    QByteArray first;
    THttpRequest probe;
    probe.Url = url;
    probe.Headers.append(qMakePair(QByteArray("Range"), QByteArray("bytes=0-")));
    probe.OnData = [&](const QByteArray &chunk) {
        first = QByteArray(chunk.constData(), chunk.size()); // the chunk is the transfer's own buffer
        return false;
    };
    const THttpResponse head = ServiceSend(probe);
    ++tags.Requests;
    if (head.Status != 200 && head.Status != 206) {
        tags.RefusedStatus = head.Status;
        return tags;
    }
    if (first.isEmpty())
        return tags;
    // Some servers answer a range that covers the whole file with 200 and its Content-Range.
    const bool ranges = head.Status == 206 || !head.Header("Content-Range").isEmpty();
    const qint64 total = TotalSize(head);
    feeder.Info.Open_Buffer_Init(total < 0 ? ZenLib::int64u(-1) : ZenLib::int64u(total), 0);
    feeder.Feed(first);

    while (!feeder.Done && tags.BytesRead < MaxBytes && tags.Requests < MaxRequests) {
        if (feeder.GoTo != NoGoTo) {
            if (total >= 0 && feeder.GoTo >= ZenLib::int64u(total))
                break; // it wants nothing more
            feeder.Position = qint64(feeder.GoTo);
            feeder.Info.Open_Buffer_Init(total < 0 ? ZenLib::int64u(-1) : ZenLib::int64u(total), feeder.GoTo);
            feeder.GoTo = NoGoTo;
        }
        // Without ranges the file is read from its start, skipping what MediaInfo passed over.
        const qint64 start = ranges ? feeder.Position : 0;
        const qint64 skipTo = ranges ? start : feeder.Position;
        qint64 at = start;
        THttpRequest request;
        request.Url = url;
        if (ranges)
            request.Headers.append(qMakePair(QByteArray("Range"), "bytes=" + QByteArray::number(start) + '-'));
        bool fed = false;
        request.OnData = [&](const QByteArray &chunk) {
            if (at + chunk.size() <= skipTo) {
                at += chunk.size();
                tags.BytesRead += chunk.size();
                return tags.BytesRead < MaxBytes;
            }
            const QByteArray part = at < skipTo ? chunk.mid(skipTo - at) : chunk;
            if (at < skipTo)
                tags.BytesRead += skipTo - at;
            at += chunk.size();
            fed = true;
            return feeder.Feed(part);
        };
        const THttpResponse response = ServiceSend(request);
        ++tags.Requests;
        if (response.Status != 200 && response.Status != 206) {
            tags.RefusedStatus = response.Status;
            break;
        }
        // A transfer that ran to its end without MediaInfo asking elsewhere: the file is read.
        if (!fed || (!feeder.Done && feeder.GoTo == NoGoTo))
            break;
    }
    feeder.Info.Open_Buffer_Finalize();
    if (feeder.Info.Count_Get(MediaInfoLib::Stream_General) == 0)
        return tags;
    tags.Opened = !Get(feeder.Info, MediaInfoLib::Stream_General, L"Format").isEmpty()
        || feeder.Info.Count_Get(MediaInfoLib::Stream_Audio) > 0;
    tags.Title = Get(feeder.Info, MediaInfoLib::Stream_General, L"Title");
    tags.Artist = Get(feeder.Info, MediaInfoLib::Stream_General, L"Performer");
    if (tags.Artist.isEmpty())
        tags.Artist = Get(feeder.Info, MediaInfoLib::Stream_General, L"Artist");
    tags.Album = Get(feeder.Info, MediaInfoLib::Stream_General, L"Album");
    tags.TrackPosition = Get(feeder.Info, MediaInfoLib::Stream_General, L"Track/Position");
    tags.RecordedDate = Get(feeder.Info, MediaInfoLib::Stream_General, L"Recorded_Date");
    // Lengths may come with a fraction ("2000.000"); anything else counts as none.
    bool ok = false;
    const double duration = Get(feeder.Info, MediaInfoLib::Stream_Audio, L"Duration").toDouble(&ok);
    tags.DurationMs = ok ? qint64(duration) : 0;
    return tags;
}
