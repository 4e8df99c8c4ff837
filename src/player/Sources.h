#pragma once

#include <QList>
#include <QString>

// Where a source's sound comes from. The numbers are stored (TrackSources.id_source_from,
// PlaylistTrack.id_source_from): keep them.
enum TSourceType : quint8 {
    stYouTube = 0,
    stSoundCloud = 1,
    stVK = 2,
    stOneDrive = 3,
    stGoogleDrive = 4,
    stDropBox = 5,
    stRadioStream = 6,
    stFile = 7,
};

inline constexpr int SourceTypeCount = 8;

bool IsSourceType(int value);
// "[YouTube]", "[SoundCloud]", "[VK]", "[OneDrive]", "[GoogleDrive]", "[DropBox]", "[Radio]", "[File]".
QString SourceTypeLabel(TSourceType type);
// The kinds that play only with an account's access token.
bool SourceTypeNeedsAccount(TSourceType type);

// The kind of a stream stored without one: a YouTube page, a SoundCloud page or API address, or an
// existing file. Raises EError "Source type incorrect" for anything else.
TSourceType SourceTypeFromStream(const QString &stream);

// The watch page of a YouTube source: the stream itself when it holds an address, else the page of the id.
QString YouTubePageUrl(const QString &stream);

struct TSourceItem {
    QString SourceName;
    TSourceType SourceType = stYouTube;
    QString Stream;
    QString BrowseUrl;

    bool operator==(const TSourceItem &other) const = default;
};

// A track's sources in order, with the one selected for playing (-1 = none).
class TSources {
public:
    int Add(const QString &sourceName, TSourceType sourceType, const QString &browseUrl, const QString &stream);
    int Add(const TSourceItem &item);
    int Count() const { return int(FItems.size()); }
    const TSourceItem &GetItem(int index) const { return FItems.at(index); }
    int ItemIndex() const { return FItemIndex; }
    // An index outside the list means none.
    void SetItemIndex(int index);
    // Null when none is selected.
    const TSourceItem *SelectedItem() const;
    // Index of the first source whose stream equals the text exactly, or -1.
    int IndexOf(const QString &stream) const;
    void Clear();
    // Appends copies of the other list's sources and takes its selection.
    void Assign(const TSources &source);
    // Drops every source of a kind; the selection follows its source or becomes none.
    void RemoveKind(TSourceType type);

private:
    QList<TSourceItem> FItems;
    int FItemIndex = -1;
};
