#include "player/MediaFileInfo.h"

#include "support/FileNames.h"

#include <MediaInfo/MediaInfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Get(MediaInfoLib::MediaInfo &info, MediaInfoLib::stream_t kind, const wchar_t *parameter)
{
    return QString::fromStdWString(info.Get(kind, 0, parameter)).trimmed();
}

} // namespace

TMediaFileInfo ReadMediaFileInfo(const QString &path)
{
    TMediaFileInfo result;
    // MediaInfo turns a wide name into bytes by the locale, which loses a name kept as bytes: it is
    // given the file opened here instead.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat file {};
    MediaInfoLib::MediaInfo info;
    const bool opened = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode)
        && info.Open(L"/proc/self/fd/" + std::to_wstring(fd)) != 0;
    ::close(fd);
    if (!opened)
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
