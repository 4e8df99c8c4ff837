/*
 * A row of the player. It holds the track's original and shown title, artist and length, its
 * sources and their menu, and runs lookups and playback for the row through its TPlayerFrame. Play
 * either picks the selected source and hands it to PlaySource, or, with no sources, starts a
 * TLookupSources for this item. PlaySource first refreshes the shown metadata, then opens a stream
 * directly or starts a resolver whose result goes to the player. The sources menu is built lazily,
 * and pinning a line writes it to the database. Artist-radio rows are filled through
 * TLookupRandomTrack, and the playlist methods add or delete the row with database queries.
 */
#include "player/TrackItem.h"

#include "player/FindArtistMBID.h"
#include "player/LookupRandomTrack.h"
#include "player/LookupSources.h"
#include "player/MediaFileInfo.h"
#include "player/PlayerFrame.h"
#include "player/SoundCloud.h"
#include "services/MusicBrainz.h"
#include "storage/DB.h"
#include "support/Endpoints.h"
#include "support/Errors.h"
#include "support/FileNames.h"

namespace {

const char *const GettingStreamText = "Получение потока...";
const char *const BlankCover = "Resources/album_blank.png";

// Empty text binds as a database NULL.
QVariant TextOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A stream containing "http" is used as it is. Other text is taken as a track id, so "123" becomes
// the soundcloud endpoint followed by "/tracks/123/stream?client_id=" and the id from a new
// TSoundCloud.
QString SoundCloudStreamUrl(const QString &stream)
{
    QString url = stream.contains(QLatin1String("http"))
                      ? stream
                      : Endpoint(QStringLiteral("soundcloud")) + QStringLiteral("/tracks/") + stream + QStringLiteral("/stream");
    // An address that already has a query gets the key as one more parameter.
    url += url.contains(u'?') ? u'&' : u'?';
    return url + QStringLiteral("client_id=") + TSoundCloud().ClientId();
}

} // namespace

TTrackItem::TTrackItem(TPlayerFrame *player, QObject *parent) : QObject(parent), FPlayer(player)
{
}

TTrackItem::~TTrackItem()
{
    StopLookups();
}

TDB *TTrackItem::DB() const
{
    return FPlayer ? FPlayer->DB() : nullptr;
}

// The Orig values are the track's own data. The "1" values are what the row shows, and
// FindMetadata may replace them from the playing source, so setting an original also resets what
// is shown.
void TTrackItem::SetOrigTitle(const QString &value)
{
    FOrigTitle = value;
    SetTitle1(value);
}

void TTrackItem::SetOrigArtist(const QString &value)
{
    FOrigArtist = value;
    SetArtist1(value);
}

void TTrackItem::SetOrigTime(int seconds)
{
    FOrigTime = seconds;
    SetTime1(seconds);
}

void TTrackItem::SetTitle1(const QString &value)
{
    FTitle1 = value;
    emit Changed();
}

void TTrackItem::SetArtist1(const QString &value)
{
    FArtist1 = value;
    emit Changed();
}

void TTrackItem::SetTime1(int seconds)
{
    FTime1 = seconds;
    emit Changed();
}

QString TTrackItem::TimeText() const
{
    return FormatSeconds(FTime1, HasWholeHours(FTime1));
}

void TTrackItem::SetPartOfCollection(bool value)
{
    FPartOfCollection = value;
    emit Changed();
}

void TTrackItem::SetStatus(TTrackStatus status)
{
    FStatus = status;
    // Stopping always resets StartPosition to 0.
    if (status == tsStop)
        StartPosition = 0;
    emit Changed();
}

void TTrackItem::Assign(const TTrackItem &source)
{
    // Copies the identity, the titles and the length, but not sources, menu, status or lookups.
    // The setters emit Changed four times along the way.
    Number = source.Number;
    AlbumGroupID = source.AlbumGroupID;
    AlbumTitle = source.AlbumTitle;
    SetOrigTitle(source.FOrigTitle);
    SetOrigArtist(source.FOrigArtist);
    SetOrigTime(source.FOrigTime);
    ArtistID = source.ArtistID;
    ArtistMBID = source.ArtistMBID;
    TrackID = source.TrackID;
    RecordingMBID = source.RecordingMBID;
    SetPartOfCollection(source.FPartOfCollection);
}

void TTrackItem::Click()
{
    // A row with neither title nor artist ignores clicks.
    if ((!FOrigTitle.isEmpty() || !FOrigArtist.isEmpty()) && OnPlay)
        OnPlay(this);
}

bool TTrackItem::InPlayer() const
{
    return FPlayer && FPlayer->IndexOf(this) >= 0;
}

// ---- Sources menu and lookup ----

void TTrackItem::BuildMenuFromSources()
{
    FMenu.Clear();
    for (int i = 0; i < FSources.Count(); ++i) {
        const TSourceItem &source = FSources.GetItem(i);
        // Each source becomes a not-pinnable, enabled line tagged with its index. IndexOfTag(-1)
        // finds no line, since every tag here is 0 or more, so with no selection nothing is
        // checked.
        FMenu.Add(TSourceLine{SourceTypeLabel(source.SourceType) + u' ' + source.SourceName, i, slgNotPinnable, true});
    }
    FMenu.SetChecked(FMenu.IndexOfTag(FSources.ItemIndex()));
    FMenuBuilt = true;
}

TTrackItem *TTrackItem::SourcesMenuButtonClick()
{
    // A TrackOut row that is not itself in the queue hands the click to the queue entry at its
    // TrackOutIndex. The method returns the item whose menu should be shown.
    if (TrackOut && FPlayer && !InPlayer()) {
        // The queue entry at the same place stands for this row.
        if (TTrackItem *entry = FPlayer->Track(FPlayer->TrackOutIndex(this)))
            return entry->SourcesMenuButtonClick();
    }
    // The menu is built only once: from the known sources, or else by starting a lookup that does
    // not play.
    if (!FMenuBuilt) {
        if (FSources.Count() > 0)
            BuildMenuFromSources();
        else
            FindSources(false);
    }
    return this;
}

void TTrackItem::FindSources(bool playSource)
{
    // A running lookup is not restarted; a request to play is passed to it instead.
    if (FLookupSourcesNow && FLookupSources && !FLookupSources->Finished()) {
        if (playSource)
            FLookupSources->RequestPlay();
        return;
    }
    FMenuBuilt = true;
    FMenu.Clear();
    // The placeholder is disabled and tagged -1, so while the lookup runs a click on it returns
    // early in MenuItemClick.
    FMenu.Add(TSourceLine{QString::fromUtf8(TLookupSources::LoadingText), -1, slgNotPinnable, false});
    FLookupSourcesNow = true;
    FLookupSources = std::make_unique<TLookupSources>(this, playSource);
}

void TTrackItem::MenuItemClick(int line)
{
    // Only rows in the player's queue react, and only to lines that exist.
    if (!InPlayer() || line < 0 || line >= FMenu.Count())
        return;
    const int tag = FMenu.Line(line).Tag;
    // A source line checks itself, selects its source and has the player play this row.
    if (tag >= 0) {
        FMenu.SetChecked(line);
        FSources.SetItemIndex(tag);
        FPlayer->TrackPlay(this);
        return;
    }
    if (FLookupSourcesNow)
        return;
    // A message line retries: the entry plays again, which looks its sources up anew.
    FMenu.Clear();
    FMenuBuilt = false;
    FSources.Clear();
    FPlayer->TrackPlay(this);
}

// A pinnable line is stored in TrackSources and moved to the end of the pinned block. A pinned
// line is deleted by track and stream and moved just after that block. Not-pinnable lines, message
// lines and tags beyond the sources are ignored, and nothing changes without a database.
void TTrackItem::MenuItemPinClick(int line)
{
    if (line < 0 || line >= FMenu.Count())
        return;
    const TSourceLine entry = FMenu.Line(line);
    if (entry.Group == slgNotPinnable || entry.Tag < 0 || entry.Tag >= FSources.Count())
        return;
    TDB *db = DB();
    if (!db)
        return;
    const TSourceItem &source = FSources.GetItem(entry.Tag);
    // The synchronisation re-reads its artist list after a change of the pinned sources.
    db->ReleaseSyncArtistList();
    if (entry.Group == slgPinnable) {
        db->Query("TrackSourcesAdd")
            .Bind(QStringLiteral("id_track"), TrackID)
            .Bind(QStringLiteral("source_name"), source.SourceName)
            .Bind(QStringLiteral("id_source_from"), int(source.SourceType))
            .Bind(QStringLiteral("stream"), source.Stream)
            .Exec();
        FMenu.MovePinned(line);
    } else {
        db->Query("TrackSourcesDel").Bind(QStringLiteral("id_track"), TrackID).Bind(QStringLiteral("stream"), source.Stream).Exec();
        FMenu.MoveUnpinned(line);
    }
}

void TTrackItem::ApplyAddedSource(const TSourceItem &source)
{
    // The menu is built first, so the tags of existing lines match source indexes before the new
    // line is added.
    if (!FMenuBuilt)
        BuildMenuFromSources();
    const int existing = FSources.IndexOf(source.Stream);
    // A stream already listed is never added twice. It is pinned only while its line is still
    // pinnable, and an already pinned line is left as it is.
    if (existing >= 0) {
        const int line = FMenu.IndexOfTag(existing);
        if (line >= 0 && FMenu.Line(line).Group == slgPinnable)
            MenuItemPinClick(line);
        return;
    }
    const int tag = FSources.Add(source);
    const int line = FMenu.Add(TSourceLine{SourceTypeLabel(source.SourceType) + u' ' + source.SourceName, tag, slgPinnable, true});
    // The new source is pinned at once, which also stores it for the track; with no database the
    // line just stays pinnable.
    MenuItemPinClick(line);
}

void TTrackItem::StopLookups()
{
    // Each lookup gets Stop before its object is freed. Clearing FLookupSourcesNow lets
    // FindSources start a new lookup.
    if (FLookupSources)
        FLookupSources->Stop();
    FLookupSources.reset();
    FLookupSourcesNow = false;
    if (FFindArtistMBID)
        FFindArtistMBID->Stop();
    FFindArtistMBID.reset();
    if (FLookupRandomTrack)
        FLookupRandomTrack->Stop();
    FLookupRandomTrack.reset();
}

void TTrackItem::SourcesReset()
{
    // After a reset, the next menu open or play looks the sources up again.
    StopLookups();
    FSources.Clear();
    FMenu.Clear();
    FMenuBuilt = false;
}

// ---- Sound ----

void TTrackItem::Play()
{
    if (!FPlayer)
        return;
    FPlayer->CloseStream();
    FPlayer->FreeResolvers();
    if (FSources.Count() > 0) {
        // A source added by hand to a row whose lookup found nothing leaves none selected.
        if (FSources.ItemIndex() < 0)
            FSources.SetItemIndex(0);
        PlaySource(FSources.ItemIndex());
        return;
    }
    FPlayer->SetTitleLabels(QStringLiteral("Поиск источников..."));
    // With no sources the lookup is told to play, and the player shows a searching title
    // meanwhile.
    FindSources(true);
}

void TTrackItem::PlaySource(int index)
{
    // A stopped row never plays, so the status must leave tsStop before PlaySource is called.
    if (!FPlayer || FStatus == tsStop || index < 0 || index >= FSources.Count())
        return;
    FPlayer->FreeResolvers();
    FSources.SetItemIndex(index);
    const TSourceItem source = FSources.GetItem(index);
    if (source.Stream.isEmpty()) {
        FPlayer->ShowMessage(QStringLiteral("URL is empty"));
        return;
    }
    // Metadata is taken from the source name before the kind is handled, so the shown artist and
    // title follow the chosen source.
    FindMetadata(source.SourceName);
    switch (source.SourceType) {
    case stYouTube:
        PlayYouTube(source);
        break;
    case stSoundCloud:
        FPlayer->ShowPicture(false);
        FPlayer->SetCurrentTrackStatus(tsBuffering);
        FPlayer->OpenStream(SoundCloudStreamUrl(source.Stream), sfAudio);
        break;
    case stVK:
    case stOneDrive:
    case stGoogleDrive:
    case stDropBox:
        FPlayer->ShowPicture(false);
        FPlayer->SetCurrentTrackStatus(tsLoading);
        FPlayer->SetTitleLabels(QString::fromUtf8(GettingStreamText));
        // For account kinds the address arrives later through the player's account resolver; until
        // then the row shows loading.
        FPlayer->StartAccountResolver(source);
        break;
    case stRadioStream:
        FPlayer->ShowPicture(false);
        FPlayer->SetCurrentTrackStatus(tsBuffering);
        FPlayer->OpenStream(source.Stream, sfAudio);
        break;
    case stFile:
        PlayFile(source);
        break;
    }
}

void TTrackItem::PlayYouTube(const TSourceItem &source)
{
    const QString url = YouTubePageUrl(source.Stream);
    // With video shown, an HD request always starts and reports to HDResult, while the ordinary
    // video request starts only when HD is off. Without video a single "bestaudio" request runs.
    // The QPointer becomes null once the item is deleted, so a late callback then does nothing.
    FPlayer->ShowPicture(ShowVideo);
    FPlayer->SetCurrentTrackStatus(tsLoading);
    FPlayer->SetTitleLabels(QString::fromUtf8(GettingStreamText));
    QPointer<TTrackItem> self(this);
    if (ShowVideo) {
        FPlayer->SetHDButtonVisible(HDAvalible);
        FPlayer->StartYouTubeDL(rsYouTubeDL_HD, QStringLiteral("22"), url, [self](const QString &result) {
            if (self)
                self->HDResult(result);
        });
        if (!FHD)
            FPlayer->StartYouTubeDL(rsYouTubeDL, QStringLiteral("18"), url, [player = FPlayer](const QString &result) {
                if (player)
                    player->YouTubeDLResult(result);
            });
    } else {
        FPlayer->StartYouTubeDL(rsYouTubeDL, QStringLiteral("bestaudio"), url, [player = FPlayer](const QString &result) {
            if (player)
                player->YouTubeDLResult(result);
        });
    }
}

void TTrackItem::HDResult(const QString &result)
{
    if (!FPlayer)
        return;
    // Any result that begins with "http" counts as an HD address; an error text hides the HD
    // button.
    HDAvalible = result.startsWith(QLatin1String("http"));
    FPlayer->SetHDButtonVisible(HDAvalible);
    if (!FHD)
        return;
    if (HDAvalible) {
        FPlayer->SetCurrentTrackStatus(tsBuffering);
        FPlayer->OpenStream(result, sfVideo);
        return;
    }
    // When HD was chosen but there is no HD stream, the ordinary video request runs on the
    // selected source's page instead.
    const TSourceItem *source = FSources.SelectedItem();
    if (!source)
        return;
    FPlayer->StartYouTubeDL(rsYouTubeDL, QStringLiteral("18"), YouTubePageUrl(source->Stream),
                            [player = FPlayer](const QString &result) {
                                if (player)
                                    player->YouTubeDLResult(result);
                            });
}

void TTrackItem::PlayFile(const TSourceItem &source)
{
    if (!IsFileOnDisk(source.Stream)) {
        FPlayer->TrackRetryMessage(QStringLiteral("Не удается найти файл ") + source.Stream);
        return;
    }
    // The file plays as video only when video is shown and the file has at least one video stream.
    const bool video = ShowVideo && ReadMediaFileInfo(source.Stream).VideoStreams > 0;
    FPlayer->ShowPicture(video);
    FPlayer->SetCurrentTrackStatus(tsBuffering);
    FPlayer->OpenStream(source.Stream, video ? sfVideo : sfAudio);
}

void TTrackItem::FindMetadata(const QString &artistAndTitle)
{
    const TSourceItem *source = FSources.SelectedItem();
    // kind can be stFile only when a source is selected, so the source pointer is set in the file
    // branch.
    const TSourceType kind = source ? source->SourceType : stYouTube;
    if (kind == stFile) {
        const TMediaFileInfo info = ReadMediaFileInfo(source->Stream);
        if (info.Opened) {
            // For a file the tags replace the shown values, and an empty title falls back to the
            // source name. An unreadable file leaves them as they were.
            SetTitle1(info.Title.isEmpty() ? source->SourceName : info.Title);
            SetArtist1(info.Artist);
        }
    } else {
        // "Artist - Song" gives artist "Artist" and title "Song", split at the first " - ".
        // Without a dash the artist is empty and the whole name is the title.
        const qsizetype dash = artistAndTitle.indexOf(QLatin1String(" - "));
        if (dash < 0) {
            SetArtist1(QString());
            SetTitle1(artistAndTitle);
        } else {
            SetArtist1(artistAndTitle.left(dash));
            SetTitle1(artistAndTitle.mid(dash + 3));
        }
    }
    QString titleKey = FOrigTitle;
    QString artistKey = FOrigArtist;
    // Each song of a station is a track of its own: earlier matches are cleared, and the artist
    // search uses the shown artist and title instead of the originals.
    if (kind == stRadioStream) {
        // Each song of a station is a track of its own.
        if (FFindArtistMBID)
            FFindArtistMBID->Stop();
        ArtistMBID.clear();
        AlbumTitle.clear();
        RecordingMBID.clear();
        titleKey = FTitle1;
        artistKey = FArtist1;
    }
    // An artist search starts only when no artist MBID is known, and the cover is set to the blank
    // picture meanwhile.
    if (ArtistMBID.isEmpty()) {
        if (FFindArtistMBID)
            FFindArtistMBID->Stop();
        if (FPlayer) {
            FPlayer->SetCover(QString::fromUtf8(BlankCover));
            FPlayer->RefreshMenuButtons();
        }
        FFindArtistMBID = std::make_unique<TFindArtistMBID>(this, titleKey, artistKey);
    }
    // A cover lookup runs only when an album group or an album title is known.
    if (FPlayer && (AlbumGroupID != 0 || !AlbumTitle.isEmpty()))
        FPlayer->LookupCover(this, AlbumGroupID, AlbumTitle, FOrigArtist);
}

void TTrackItem::ApplyArtistMBID(const QString &artistMBID, const QString &recordingMBID, const QString &albumTitle,
                                 bool setAlbumTitle, bool lackedAlbum, const QString &artist)
{
    ArtistMBID = artistMBID;
    RecordingMBID = recordingMBID;
    if (setAlbumTitle)
        AlbumTitle = albumTitle;
    // The player is refreshed only when this row is the current track. When the album was missing
    // and is now known, a cover lookup runs with album group 0.
    if (FPlayer && FPlayer->CurrentTrack() == this) {
        FPlayer->RefreshMenuButtons();
        if (lackedAlbum && !AlbumTitle.isEmpty())
            FPlayer->LookupCover(this, 0, AlbumTitle, artist);
    }
}

void TTrackItem::LoadInfo()
{
    const TSourceItem *source = FSources.SelectedItem();
    // Only a selected file source with readable tags updates the row. An empty title tag keeps the
    // old title, but an empty artist tag still clears the original artist.
    if (!source || source->SourceType != stFile)
        return;
    const TMediaFileInfo info = ReadMediaFileInfo(source->Stream);
    if (!info.Opened)
        return;
    if (!info.Title.isEmpty())
        SetOrigTitle(info.Title);
    SetOrigArtist(info.Artist);
    if (!info.Artist.isEmpty())
        SetPartOfCollection(true);
    AlbumTitle = info.Album;
    // Milliseconds become whole seconds, rounded down: 215900 gives 215.
    SetOrigTime(int(info.DurationMs / 1000));
}

// ---- Artist radio ----

void TTrackItem::LoadRandomTrack(const QString &artistName)
{
    // The row shows a loading title with its sources menu hidden while the lookup runs.
    SetStatus(tsLoading);
    FTitleIsError = false;
    SetTitle1(QStringLiteral("Загрузка..."));
    SetSourcesListMenuVisible(false);
    FLookupRandomTrack = std::make_unique<TLookupRandomTrack>(this, artistName);
}

void TTrackItem::RandomTrackLoaded(const TMBRecording &recording)
{
    // A recording that is on no release yet plays as well as any other.
    AlbumTitle = recording.Releases.Count() > 0 ? recording.Releases.GetRelease(0).Title : QString();
    SetOrigTitle(recording.Title);
    SetOrigArtist(recording.Artist.Name);
    // Length in milliseconds becomes whole seconds, rounded down.
    SetOrigTime(recording.Length / 1000);
    ArtistMBID = recording.Artist.MBID;
    RecordingMBID = recording.MBID;
    FTitleIsError = false;
    SetStatus(tsStop);
    SetSourcesListMenuVisible(true);
    SetPartOfCollection(true);
    if (FPlayer)
        FPlayer->RadioRowLoaded(this);
}

void TTrackItem::RandomTrackFailed(const QString &error)
{
    // The error text becomes the shown title, marked by FTitleIsError.
    FTitleIsError = true;
    SetTitle1(error);
    SetStatus(tsStop);
    if (FPlayer)
        FPlayer->RadioRowFailed(this, error);
}

void TTrackItem::SetSourcesListMenuVisible(bool value)
{
    FSourcesListMenuVisible = value;
    emit Changed();
}

QString TTrackItem::RadioArtist() const
{
    // A radio row, or a row with no sources, reports the shown artist of the current song; any
    // other row reports the original artist.
    if (FSources.Count() == 0 || FSources.GetItem(0).SourceType == stRadioStream)
        return FArtist1;
    return FOrigArtist;
}

// ---- Playlists ----

int TTrackItem::GetTrackIDInPlaylist(int playlistID)
{
    TDB *db = DB();
    // Returns 0 with no database or for playlist 0. A radio row is matched by the current song's
    // shown artist and title, and any other row by its originals, together with the first source's
    // stream.
    if (!db || playlistID == 0)
        return 0;
    const bool radio = FSources.Count() > 0 && FSources.GetItem(0).SourceType == stRadioStream;
    const QString stream = FSources.Count() > 0 ? FSources.GetItem(0).Stream : QString();
    return db->GetPlaylistTrackID(playlistID, TrackID, RecordingMBID, stream, radio ? FArtist1 : FOrigArtist,
                                  radio ? FTitle1 : FOrigTitle);
}

void TTrackItem::AddInPlaylist(int playlistID)
{
    TDB *db = DB();
    if (!db || InPlaylist(playlistID))
        return;
    const TSourceItem *first = FSources.Count() > 0 ? &FSources.GetItem(0) : nullptr;
    // A row with no sources or a radio first source stores the shown title and artist.
    const bool ownTitles = first && first->SourceType != stRadioStream;
    // Only a track the library does not know keeps its source; a radio song is kept as artist and title.
    const bool keepSource = TrackID == 0 && RecordingMBID.isEmpty() && first && first->SourceType != stRadioStream;
    db->Query("AddTrackInPlaylist")
        .Bind(QStringLiteral("id_playlist"), playlistID)
        .Bind(QStringLiteral("id_track"), TrackID == 0 ? QVariant() : QVariant(TrackID))
        .Bind(QStringLiteral("mbid_track"), TextOrNull(RecordingMBID))
        .Bind(QStringLiteral("title"), ownTitles ? FOrigTitle : FTitle1)
        .Bind(QStringLiteral("artist"), ownTitles ? FOrigArtist : FArtist1)
        .Bind(QStringLiteral("time"), FOrigTime)
        .Bind(QStringLiteral("source_name"), keepSource ? QVariant(first->SourceName) : QVariant())
        .Bind(QStringLiteral("id_source_from"), keepSource ? QVariant(int(first->SourceType)) : QVariant())
        .Bind(QStringLiteral("stream"), keepSource ? QVariant(first->Stream) : QVariant())
        .Exec();
}

void TTrackItem::DelInPlaylist(int playlistID)
{
    TDB *db = DB();
    const int id = GetTrackIDInPlaylist(playlistID);
    // Nothing is deleted when no matching playlist row is found.
    if (!db || id == 0)
        return;
    db->Query("PlaylistTrackDel").Bind(QStringLiteral("id"), id).Exec();
}
