/*
 * Fetches an artist's similar artists from Last.fm on a background job and hands the list, or an
 * error text, to a done callback.
 */
#include "player/RadioByArtistThread.h"

#include "services/LastFM.h"
#include "services/ServiceErrors.h"

QStringList TRadioByArtistThread::ArtistsList(const QString &artistName, const QString &lastFMKey, const QString &lastFMSecret)
{
    QStringList artists;
    try {
        TLastFM lastfm = lastFMKey.isEmpty() ? TLastFM() : TLastFM(lastFMKey, lastFMSecret);
        const int code = lastfm.Artist.GetSimilar(artistName);
        // A nonzero code is thrown with the service's message; only ENotConfigured is caught here,
        // so other failures reach the job body.
        if (code != 0)
            throw ELastFMException(lastfm.Artist.Similar.Str(QStringLiteral("message")), code);
        const TJsonObject similar = lastfm.Artist.Similar.Obj(QStringLiteral("similarartists"));
        // An artist without similar artists may come with no list at all.
        if (!similar.IsNull(QStringLiteral("artist"))) {
            const TJsonArray list = similar.Arr(QStringLiteral("artist"));
            for (qsizetype i = 0; i < list.Count() && artists.size() < MaxSimilar; ++i)
                artists << list.Obj(i).Str(QStringLiteral("name"));
        }
    } catch (const ENotConfigured &) {
        // Without the service the radio plays the artist alone.
    }
    // The artist always ends the list, also when the service is not configured.
    artists << artistName;
    return artists;
}

TRadioByArtistThread::TRadioByArtistThread(const QString &artistName, const QString &lastFMKey,
                                           const QString &lastFMSecret, TDone done)
{
    // Captures by value: the job keeps its own copies of the name, keys and callback.
    FJob = std::make_unique<TBackgroundJob>([=](TJobToken &token) {
        QStringList artists;
        QString error;
        try {
            artists = ArtistsList(artistName, lastFMKey, lastFMSecret);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        token.Deliver([&] { done(artists, error); });
    });
}

TRadioByArtistThread::~TRadioByArtistThread()
{
    // Destroying the object stops its job.
    FJob->Stop();
}
