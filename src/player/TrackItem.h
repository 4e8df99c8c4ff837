#pragma once

#include "player/PlayerFrame.h"
#include "player/PlayerTypes.h"
#include "player/Sources.h"
#include "player/SourcesMenu.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TDB;
class TFindArtistMBID;
class TLookupRandomTrack;
class TLookupSources;
class TMBRecording;
struct TMediaFileInfo;

// One track wherever tracks are listed: a queue entry of the player, a playlist row, a row of a view.
// It carries the track's identity, its sources and their menu, its status, and starts its own sound
// when the player makes it current. Widgets show it and forward clicks; they hold no state of it.
class TTrackItem : public QObject {
    Q_OBJECT
public:
    explicit TTrackItem(TPlayerFrame *player, QObject *parent = nullptr);
    ~TTrackItem() override;

    TPlayerFrame *Player() const { return FPlayer; }
    TDB *DB() const;

    // Setting the track's own title, artist or time also sets what the row shows.
    QString OrigTitle() const { return FOrigTitle; }
    void SetOrigTitle(const QString &value);
    QString OrigArtist() const { return FOrigArtist; }
    void SetOrigArtist(const QString &value);
    int OrigTime() const { return FOrigTime; }
    void SetOrigTime(int seconds);
    QString Title1() const { return FTitle1; }
    void SetTitle1(const QString &value);
    QString Artist1() const { return FArtist1; }
    void SetArtist1(const QString &value);
    int Time1() const { return FTime1; }
    void SetTime1(int seconds);
    // "hh:mm:ss" with whole hours, else "mm:ss".
    QString TimeText() const;

    QString Number;
    int Tag = 0;
    int TrackID = 0;
    QString RecordingMBID;
    int ArtistID = 0;
    QString ArtistMBID;
    int AlbumGroupID = 0;
    QString AlbumTitle;
    int StartPosition = 0; // seconds at which the next opening resumes
    bool ShowVideo = false;
    bool FHD = false;
    bool HDAvalible = false;
    bool TrackOut = false; // a view's row mirrored by the queue
    std::function<void(TTrackItem *)> OnPlay;
    std::function<void(TTrackItem *)> OnDelete;

    bool PartOfCollection() const { return FPartOfCollection; }
    void SetPartOfCollection(bool value);

    TSources &Sources() { return FSources; }
    const TSources &Sources() const { return FSources; }

    TTrackStatus Status() const { return FStatus; }
    void SetStatus(TTrackStatus status);

    // Copies the identity (number, album, titles, times, ids, collection mark), not the sources.
    void Assign(const TTrackItem &source);
    // A click on the row: plays it through OnPlay when it has a title or an artist.
    void Click();
    bool InPlayer() const;

    // --- Sources menu and lookup ---
    TSourcesMenu *SourcesMenu() { return &FMenu; }
    bool SourcesMenuBuilt() const { return FMenuBuilt; }
    bool LookupSourcesNow() const { return FLookupSourcesNow; }
    // The sources button: returns the item whose menu is to be shown (the queue entry for a mirrored
    // row). Builds the menu from the sources, or starts a lookup without playing.
    TTrackItem *SourcesMenuButtonClick();
    void FindSources(bool playSource);
    // A click on a menu line (queue entries only).
    void MenuItemClick(int line);
    // A click on a line's pin; database failures raise EError.
    void MenuItemPinClick(int line);
    // A source chosen in the add-source dialog.
    void ApplyAddedSource(const TSourceItem &source);
    // Stops the lookups, clears the sources and the menu.
    void SourcesReset();

    // --- Sound ---
    // Closes the stream, cancels the resolvers and plays the selected source, or looks one up.
    void Play();
    void PlaySource(int index);
    void FindMetadata(const QString &artistAndTitle);
    // Reads a file source's tags into the track.
    void LoadInfo();

    // --- Artist radio ---
    // Shows the row as loading and looks a random recording of the artist up.
    void LoadRandomTrack(const QString &artistName);
    void RandomTrackLoaded(const TMBRecording &recording);
    void RandomTrackFailed(const QString &error);
    // The title shows an error text (drawn red).
    bool TitleIsError() const { return FTitleIsError; }
    // Whether the row shows its sources button (hidden while an artist radio row loads).
    bool SourcesListMenuVisible() const { return FSourcesListMenuVisible; }
    void SetSourcesListMenuVisible(bool value);
    // The artist "Создать радио" makes a radio of: the shown artist when the row has no sources or
    // plays a station, else the track's own artist.
    QString RadioArtist() const;

    // --- Playlists ---
    int GetTrackIDInPlaylist(int playlistID);
    bool InPlaylist(int playlistID) { return GetTrackIDInPlaylist(playlistID) != 0; }
    void AddInPlaylist(int playlistID);
    void DelInPlaylist(int playlistID);

    // For the lookup and the MBID lookup.
    void SetLookupSourcesNow(bool value) { FLookupSourcesNow = value; }
    // lackedAlbum: the entry had no album when the lookup began; a found album title then starts the
    // cover lookup for the artist.
    void ApplyArtistMBID(const QString &artistMBID, const QString &recordingMBID, const QString &albumTitle,
                         bool setAlbumTitle, bool lackedAlbum = false, const QString &artist = QString());

signals:
    // Something shown by the row changed (titles, time, status, collection mark).
    void Changed();

private:
    void BuildMenuFromSources();
    void StopLookups();
    void PlayFile(const TSourceItem &source);
    void PlayYouTube(const TSourceItem &source);
    void HDResult(const QString &result);

    QPointer<TPlayerFrame> FPlayer;
    QString FOrigTitle, FOrigArtist, FTitle1, FArtist1;
    int FOrigTime = 0;
    int FTime1 = 0;
    bool FPartOfCollection = false;
    TTrackStatus FStatus = tsStop;
    TSources FSources;
    TSourcesMenu FMenu;
    bool FMenuBuilt = false;
    bool FLookupSourcesNow = false;
    bool FTitleIsError = false;
    bool FSourcesListMenuVisible = true;
    std::unique_ptr<TLookupSources> FLookupSources;
    std::unique_ptr<TLookupRandomTrack> FLookupRandomTrack;
    std::unique_ptr<TFindArtistMBID> FFindArtistMBID;
};
