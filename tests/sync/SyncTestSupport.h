#pragma once

#include "common/ManualClock.h"
#include "fakes/EndpointsScope.h"
#include "fakes/FakeService.h"
#include "storage/DB.h"
#include "sync/SyncContext.h"
#include "sync/SyncViews.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Every view the synchronisation reports to, recording the calls in order ("ArtistsAdded 3 Кино ...").
class TRecordedViews : public QObject,
                       public IArtistTilesView,
                       public INewsView,
                       public ITrayNotifier,
                       public IAlbumsView,
                       public IChartsView {
public:
    void ArtistsAdded(const QList<TNewArtist> &artists) override;
    void ArtistDownloadQueued(int id, const QString &mbid) override;
    void ArtistAlbumsArrived(const QString &mbid, int id) override;
    void ArtistImageChanged(int id) override;
    void RefreshNewAlbums() override { Record(QStringLiteral("RefreshNewAlbums")); }
    void RefreshNewConcerts() override { Record(QStringLiteral("RefreshNewConcerts")); }
    bool NewConcertsShown() const override { return ConcertsShown; }
    void ShowBalloon(const QString &text) override { Record(QStringLiteral("Balloon ") + text); }
    void AlbumArrived(int albumId, const QString &group) override;
    void ChartLoaded(TChartKind kind) override;
    void ChartFailed(TChartKind kind, const QString &message) override;

    QStringList Calls() const;
    void Clear();
    bool ConcertsShown = true;

private:
    void Record(const QString &call);
    mutable std::mutex FMutex;
    QStringList FCalls;
};

// A one-second audio file with tags, copied from a template made once with ffmpeg. kind: "mp3", "flac".
void WriteAudioFile(const QString &path, const QString &artist, const QString &title, const QString &album = {},
                    int track = 0, const QString &date = {});

// A recording of a MusicBrainz search reply.
struct TFakeRecording {
    QString Id;
    QString Title;
    QString ArtistId;
    QString ArtistName;
    int Score = 100;
};
struct TFakeGroup {
    QString Id;
    QString Title;
    QString Date;
    QString Type = QStringLiteral("Album");
    bool Official = true;
};
struct TFakeTrack {
    QString RecordingId;
    QString Title;
    int LengthMs = 0;
};
struct TFakeRelease {
    QString Id;
    QString Title;
    QString Date;
    QList<QList<TFakeTrack>> Media;
};

// MusicBrainz on the loopback fake: recording searches answered by query text (anything else: no
// recording), release groups by artist, releases by group, tracks by release.
class TFakeMusicBrainz {
public:
    explicit TFakeMusicBrainz(TFakeService &fake);
    // The answer to the search for this title and artist (the query as the service expects it).
    void Recording(const QString &title, const QString &artist, const TFakeRecording &recording);
    void Discography(const QString &artistId, const QList<TFakeGroup> &groups);
    void Releases(const QString &groupId, const QList<TFakeRelease> &releases);
    // The searches received, as query texts.
    QStringList Searches() const;

    static QByteArray Metadata(const QByteArray &inner);

private:
    TFakeService &FFake;
    std::shared_ptr<std::mutex> FMutex = std::make_shared<std::mutex>();
    std::shared_ptr<QHash<QString, TFakeRecording>> FRecordings = std::make_shared<QHash<QString, TFakeRecording>>();
    std::shared_ptr<QHash<QString, QList<TFakeGroup>>> FGroups = std::make_shared<QHash<QString, QList<TFakeGroup>>>();
};

// A fresh library on a manual clock (2026-01-15 12:00), a data folder with image folders, a log, and the
// web services pointing at one loopback fake.
class TSyncFixture : public ::testing::Test {
protected:
    TSyncFixture();
    ~TSyncFixture() override;

    // The context of a synchronisation run: this library, the recorded views, no download queue.
    TSyncContext Context();
    void Exec(const QString &sql);
    QVariant Scalar(const QString &sql);
    int Count(const QString &table, const QString &where = {});
    // Log entries without their time stamps.
    QStringList Log() const;
    // Starts the log afresh; an entry equal to the last one before is written again, not counted.
    static void ClearLog();
    QString DataFolder() const { return FDir.path() + u'/'; }

    TManualClock ManualClock;
    TClockScope ClockScope{ManualClock};
    QTemporaryDir FDir;
    TFakeService Fake;
    TFakeMusicBrainz MusicBrainz{Fake};
    std::unique_ptr<TEndpointsScope> Endpoints;
    std::unique_ptr<TDB> DB;
    TRecordedViews Views;

private:
    QString FPreviousLog;
};
