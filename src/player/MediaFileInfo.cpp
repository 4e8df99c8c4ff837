#include "player/MediaFileInfo.h"

#include <MediaInfo/MediaInfo.h>
#include <QFileInfo>

namespace {

QString Get(MediaInfoLib::MediaInfo &info, MediaInfoLib::stream_t kind, const wchar_t *parameter)
{
    return QString::fromStdWString(info.Get(kind, 0, parameter)).trimmed();
}

} // namespace

TMediaFileInfo ReadMediaFileInfo(const QString &path)
{
    TMediaFileInfo result;
    if (!QFileInfo(path).isFile())
        return result;
    MediaInfoLib::MediaInfo info;
    if (info.Open(path.toStdWString()) == 0)
        return result;
    result.Opened = true;
    result.Title = Get(info, MediaInfoLib::Stream_General, L"Title");
    result.Artist = Get(info, MediaInfoLib::Stream_General, L"Performer");
    if (result.Artist.isEmpty())
        result.Artist = Get(info, MediaInfoLib::Stream_General, L"Artist");
    result.Album = Get(info, MediaInfoLib::Stream_General, L"Album");
    // Lengths may come with a fraction ("2000.000").
    result.DurationMs = qint64(Get(info, MediaInfoLib::Stream_Audio, L"Duration").toDouble());
    result.VideoStreams = int(info.Count_Get(MediaInfoLib::Stream_Video));
    info.Close();
    return result;
}
