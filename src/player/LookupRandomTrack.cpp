/*
 * Picks a random MusicBrainz recording of an artist on a background job and hands the row either
 * that recording or an error text through token deliveries. Failed searches are retried.
 */
#include "player/LookupRandomTrack.h"

#include "player/TrackItem.h"
#include "services/MusicBrainz.h"
#include "support/Clock.h"

#include <QRandomGenerator>

int RandomIndexExceptLast(int count)
{
    // bounded(count - 1) yields 0 to count - 2. With 5 recordings, index 4 is never chosen. With 0
    // or 1, the result is 0.
    return count > 1 ? int(QRandomGenerator::global()->bounded(count - 1)) : 0;
}

QString TLookupRandomTrack::Query(const QString &artistName)
{
    // A quote inside the name would end the phrase early.
    QString name = artistName;
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again.
    name.replace(u'\\', QStringLiteral("\\\\"));
    name.replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("artist:\"") + name + u'"';
}

TLookupRandomTrack::TLookupRandomTrack(TTrackItem *row, const QString &artistName)
{
    QPointer<TTrackItem> item(row);
    FJob = std::make_unique<TBackgroundJob>([item, artistName](TJobToken &token) {
        TMBRecordings recordings;
        QString error;
        // A stop request ends the retries. No pause follows the last attempt.
        for (int attempt = 1; attempt <= MaxAttempts && !token.Stopped(); ++attempt) {
            try {
                recordings.Search(Query(artistName));
                error.clear();
                break;
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            if (attempt < MaxAttempts)
                Clock().Sleep(RetryPauseMs);
        }
        if (token.Stopped())
            return;
        // A search that succeeds but finds no recordings is reported like a failure, using
        // NotFoundText.
        if (error.isEmpty() && recordings.Count() == 0)
            error = QString::fromUtf8(NotFoundText);
        if (!error.isEmpty()) {
            token.Deliver([&] {
                if (item)
                    item->RandomTrackFailed(error);
            });
            return;
        }
        const TMBRecording recording = recordings.GetRecording(RandomIndexExceptLast(recordings.Count()));
        token.Deliver([&] {
            if (item)
                item->RandomTrackLoaded(recording);
        });
    });
}

TLookupRandomTrack::~TLookupRandomTrack()
{
    Stop();
}

void TLookupRandomTrack::Stop()
{
    FJob->Stop();
}

bool TLookupRandomTrack::Finished() const
{
    return FJob->Finished();
}
