#include "player/Sources.h"

#include "support/Endpoints.h"
#include "support/Errors.h"
#include "support/FileNames.h"
#include "support/UrlUtils.h"

namespace {

QString HostOf(const QString &url)
{
    return GetUrlHost(url).section(u':', 0, 0).toLower();
}

QString WithoutWww(const QString &host)
{
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

bool IsHostOf(const QString &host, const char *defaultHost, const char *endpoint)
{
    const QString bare = WithoutWww(host);
    return bare == QLatin1String(defaultHost) || bare == WithoutWww(HostOf(Endpoint(QString::fromLatin1(endpoint))));
}

} // namespace

// Accepts 0 to SourceTypeCount - 1, which is 0..7, the values the enum defines.
bool IsSourceType(int value)
{
    return value >= 0 && value < SourceTypeCount;
}

QString SourceTypeLabel(TSourceType type)
{
    switch (type) {
    case stYouTube:
        return QStringLiteral("[YouTube]");
    case stSoundCloud:
        return QStringLiteral("[SoundCloud]");
    case stVK:
        return QStringLiteral("[VK]");
    case stOneDrive:
        return QStringLiteral("[OneDrive]");
    case stGoogleDrive:
        return QStringLiteral("[GoogleDrive]");
    case stDropBox:
        return QStringLiteral("[DropBox]");
    case stRadioStream:
        return QStringLiteral("[Radio]");
    case stFile:
        return QStringLiteral("[File]");
    }
    // Reached only for a value outside the enum, such as a cast from an unchecked integer; the
    // label is then empty.
    return QString();
}

bool SourceTypeNeedsAccount(TSourceType type)
{
    return type == stVK || type == stOneDrive || type == stGoogleDrive || type == stDropBox;
}

// Only addresses containing "://" and files on disk are classified. A stream with "://" whose host
// matches neither kind falls through to the throw, and so does bare text that is not an existing
// file, such as a YouTube id.
TSourceType SourceTypeFromStream(const QString &stream)
{
    if (stream.contains(QLatin1String("://"))) {
        const QString host = HostOf(stream);
        if (IsHostOf(host, "youtube.com", "youtube-web"))
            return stYouTube;
        // SoundCloud is recognised by its web pages and by its API host, each checked against its
        // own endpoint as well.
        if (IsHostOf(host, "soundcloud.com", "soundcloud-web") || IsHostOf(host, "api.soundcloud.com", "soundcloud"))
            return stSoundCloud;
    } else if (IsFileOnDisk(stream)) {
        return stFile;
    }
    throw EError(QStringLiteral("Source type incorrect"));
}

// Any stream that contains "http" anywhere counts as an address and is returned unchanged. Other
// text is taken as an id, so "abc" becomes the youtube-web endpoint followed by "/watch?v=abc".
QString YouTubePageUrl(const QString &stream)
{
    if (stream.contains(QLatin1String("http")))
        return stream;
    return Endpoint(QStringLiteral("youtube-web")) + QStringLiteral("/watch?v=") + stream;
}

int TSources::Add(const QString &sourceName, TSourceType sourceType, const QString &browseUrl, const QString &stream)
{
    return Add(TSourceItem{sourceName, sourceType, stream, browseUrl});
}

int TSources::Add(const TSourceItem &item)
{
    FItems.append(item);
    // The new item is always last, so its index is Count() - 1.
    return int(FItems.size()) - 1;
}

void TSources::SetItemIndex(int index)
{
    // Any out-of-range value, such as -2 or Count(), is stored as -1.
    FItemIndex = index >= 0 && index < FItems.size() ? index : -1;
}

const TSourceItem *TSources::SelectedItem() const
{
    return FItemIndex >= 0 && FItemIndex < FItems.size() ? &FItems[FItemIndex] : nullptr;
}

int TSources::IndexOf(const QString &stream) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].Stream == stream)
            return i;
    return -1;
}

void TSources::Clear()
{
    FItems.clear();
    FItemIndex = -1;
}

void TSources::Assign(const TSources &source)
{
    // The other list's selection is shifted past the items already here. With 3 items here and its
    // selection at 1, the new selection is 4. The selection here is always replaced, even by -1
    // when the other list has none.
    const int offset = int(FItems.size());
    FItems += source.FItems;
    FItemIndex = source.FItemIndex >= 0 ? source.FItemIndex + offset : -1;
}

void TSources::RemoveKind(TSourceType type)
{
    // The selected item is copied before removeIf, because removing items moves indexes and can
    // leave the pointer dangling. Afterwards the copy is searched for by value, and the first
    // equal item takes the selection.
    const TSourceItem *selected = SelectedItem();
    const TSourceItem keep = selected ? *selected : TSourceItem();
    const bool hadSelection = selected != nullptr;
    FItems.removeIf([type](const TSourceItem &item) { return item.SourceType == type; });
    FItemIndex = -1;
    // When the selected source is itself of the dropped kind, nothing stays selected.
    if (hadSelection && keep.SourceType != type)
        for (int i = 0; i < FItems.size(); ++i)
            if (FItems[i] == keep) {
                FItemIndex = i;
                break;
            }
}
