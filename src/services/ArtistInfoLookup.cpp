/*
 * Finds an artist's picture and biography by trying several services in turn, keeping results in
 * the artist info cache under a key built from the MusicBrainz id and name. The picture chain is
 * Last.fm, then a Commons photo reached through MusicBrainz and Wikidata, then Deezer. The bio
 * chain is Last.fm in Russian, then Russian and then English Wikipedia through the same Wikidata
 * item. Each step runs inside TAttempts, which swallows failures per service and keeps the first
 * outage, raised only when no step had an answer.
 */
#include "services/ArtistInfoLookup.h"

#include "services/Deezer.h"
#include "services/LastFM.h"
#include "services/MusicBrainzArtistLinks.h"
#include "services/OpenServiceGet.h"
#include "services/PicturePlaceholders.h"
#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "services/Wikidata.h"
#include "services/WikimediaCommons.h"
#include "services/Wikipedia.h"
#include "storage/ArtistInfoCache.h"
#include "support/HtmlText.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <exception>
#include <optional>

namespace {

const QString SourceLastFM = QStringLiteral("Last.fm");
const QString SourceCommons = QStringLiteral("Wikimedia Commons");
const QString SourceDeezer = QStringLiteral("Deezer");
const QString SourceWikipedia = QStringLiteral("Википедия");

// What the services said, collected along the chain: the first failure to reach a service is kept
// and raised when no service had an answer.
class TAttempts {
public:
    // ENotConfigured is dropped without being kept, so a service that is not set up never becomes
    // the raised failure.
    template <typename Fn>
    void Try(Fn fn)
    {
        try {
            fn();
        } catch (const ENotConfigured &) {
        } catch (const std::exception &e) {
            // A refused or unreadable answer about this artist only means no answer from there.
            if (IsServiceUnreachable(e) && !FOutage)
                FOutage = std::current_exception();
        }
    }
    // Does nothing when no failure was an unreachable service; otherwise only the first such
    // exception is raised again.
    void RaiseOutage() const
    {
        if (FOutage)
            std::rethrow_exception(FOutage);
    }

private:
    std::exception_ptr FOutage;
};

// The artist's Wikidata item, as kept or as MusicBrainz and Wikidata say now (then kept).
TArtistInfoCache::TWikidata WikidataOf(TArtistInfoCache *cache, const QString &key, const QString &mbid)
{
    // A cached item is used even when it is empty, so an artist without links is not looked up
    // again.
    if (cache) {
        if (const auto known = cache->Wikidata(key))
            return *known;
    }
    TArtistInfoCache::TWikidata wikidata;
    TMBArtistLinks links;
    try {
        links = TMBArtistLinks::Lookup(mbid);
    } catch (const EHttpStatusError &e) {
        // An artist MusicBrainz does not know links to nothing.
        if (e.Status() != 404)
            throw;
    }
    wikidata.Id = links.WikidataId;
    if (!links.WikidataId.isEmpty()) {
        try {
            const TWikidataItem item = TWikidataItem::Lookup(links.WikidataId);
            // An item that comes back without an Id keeps the Id that MusicBrainz linked.
            wikidata.Id = item.Id.isEmpty() ? links.WikidataId : item.Id;
            wikidata.Image = item.Image;
            wikidata.RuWiki = item.RuWiki;
            wikidata.EnWiki = item.EnWiki;
        } catch (const EHttpStatusError &e) {
            // A 404 from Wikidata leaves the image and wiki titles empty but keeps the linked Id.
            if (e.Status() != 404)
                throw;
        }
    }
    // MusicBrainz's own link to a Commons photo stands in for an item without one.
    if (wikidata.Image.isEmpty())
        wikidata.Image = links.CommonsFile;
    // Cached even when empty; any failure other than a 404 has already raised, so it is not
    // cached.
    if (cache)
        cache->SetWikidata(key, wikidata);
    return wikidata;
}

QString ExtensionOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Detects the format from the bytes, not from the address; other formats return empty so that
    // Fetch re-encodes them.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral(".jpg");
    if (format == "png")
        return QStringLiteral(".png");
    if (format == "gif")
        return QStringLiteral(".gif");
    return QString();
}

// The picture of an address: the bytes as served when they are a JPEG, PNG or GIF, else re-encoded as
// JPEG; empty when they are no picture (an error page served with 200).
TArtistPicture Fetch(const QString &url, const QString &source)
{
    // Commons pictures go through OpenServiceGet with PictureReplyLimit; every other source uses
    // ServicePictureGet.
    const THttpResponse reply = source == SourceCommons ? OpenServiceGet(QStringLiteral("commons"), url, PictureReplyLimit)
                                                        : ServicePictureGet(url);
    TArtistPicture picture;
    const QImage image = QImage::fromData(reply.Body);
    if (image.isNull())
        return picture;
    picture.Url = url;
    picture.Source = source;
    picture.Extension = ExtensionOf(reply.Body);
    if (picture.Extension.isEmpty()) {
        QBuffer buffer(&picture.Bytes);
        buffer.open(QIODevice::WriteOnly);
        // Re-encoded at quality 90, with the extension forced to .jpg to match.
        image.save(&buffer, "JPG", 90);
        picture.Extension = QStringLiteral(".jpg");
    } else {
        picture.Bytes = reply.Body;
    }
    return picture;
}

// Last.fm's answer codes that say it is busy or down (operation failed, service offline, temporarily
// unavailable, rate limit): an outage, asked again later; any other code means it has nothing.
int LastFMAnswer(int code)
{
    if (code == 8 || code == 11 || code == 16 || code == 29)
        throw EHttpStatusError(503, QStringLiteral("last.fm error ") + QString::number(code));
    return code;
}

bool IsNotThere(const std::exception &e)
{
    // Only HTTP 404 and 410 count as the picture being gone; any other failure of a cached address
    // rises to the caller.
    const auto *status = dynamic_cast<const EHttpStatusError *>(&e);
    return status && (status->Status() == 404 || status->Status() == 410);
}

} // namespace

TArtistPicture LookupArtistPicture(const QString &name, const QString &mbid, const std::function<bool()> &stopped,
                                   const TLastFMFactory &lastfm, std::initializer_list<TLastFMImageSize> lastFMSizes)
{
    auto isStopped = [&] { return stopped && stopped(); };
    const std::shared_ptr<TArtistInfoCache> cacheHolder = ArtistInfoCache();
    const QString key = TArtistInfoCache::Key(mbid, name);
    // An empty key disables the cache for this lookup: nothing is read or written.
    TArtistInfoCache *cache = key.isEmpty() ? nullptr : cacheHolder.get();

    if (cache) {
        if (const auto known = cache->Picture(key)) {
            // A cached empty Url records that no service had a picture, so it is returned with no
            // request made.
            if (known->Url.isEmpty())
                return {};
            try {
                TArtistPicture picture = Fetch(known->Url, known->Source);
                // A cached address that now serves no picture also falls through to forgetting it.
                if (!picture.IsNull())
                    return picture;
            } catch (const std::exception &e) {
                if (!IsNotThere(e))
                    throw;
            }
            // The service moved or dropped the picture: ask again.
            cache->ForgetPicture(key);
        }
    }

    TAttempts attempts;
    TArtistPicture found;
    // A picture is taken unless its bytes are a known placeholder.
    auto take = [&](const QString &url, const QString &source, bool byRepetition) {
        // Empty addresses, known placeholder addresses and a stop request are all skipped before
        // any download.
        if (url.isEmpty() || IsPlaceholderPictureUrl(url) || isStopped())
            return;
        TArtistPicture picture = Fetch(url, source);
        if (picture.IsNull())
            return;
        const QByteArray digest = PictureDigest(picture.Bytes);
        // byRepetition is true for Last.fm and Deezer and false for Commons; what it changes is
        // decided inside IsPlaceholderDigest.
        if (cache && cache->IsPlaceholderDigest(key, digest, byRepetition))
            return;
        // The address and source are cached with the digest, so a later lookup fetches that
        // address directly.
        if (cache)
            cache->SetPicture(key, {url, source}, digest);
        found = picture;
    };

    attempts.Try([&] {
        TLastFM client = lastfm ? lastfm() : TLastFM();
        // GetInfo's code first passes LastFMAnswer, which raises on the busy codes; any other
        // nonzero code means Last.fm has nothing.
        if (!client.IsConfigured() || LastFMAnswer(client.Artist.GetInfo(name, mbid)) != 0)
            return;
        const QString url = client.Artist.ImageURL(lastFMSizes);
        const QString extension = UrlExtension(url);
        // Only addresses with one of these picture extensions are fetched; an address ending in
        // .webp, for example, is not.
        if (extension == u".jpg" || extension == u".jpeg" || extension == u".png" || extension == u".gif")
            take(url, SourceLastFM, true);
    });
    // Commons needs the MusicBrainz id to find the Wikidata item, so this step is skipped without
    // one.
    if (found.IsNull() && !mbid.isEmpty() && !isStopped())
        attempts.Try([&] { take(CommonsThumbUrl(WikidataOf(cache, key, mbid).Image), SourceCommons, false); });
    if (found.IsNull() && !isStopped())
        attempts.Try([&] { take(TDeezerArtist::Search(name).PictureUrl, SourceDeezer, true); });
    // A stop returns whatever was found, possibly null, without caching a miss or raising an
    // outage.
    if (!found.IsNull() || isStopped())
        return found;
    // Raises before the miss is cached, so an outage is not remembered as no picture.
    attempts.RaiseOutage();
    if (cache)
        cache->SetPicture(key, {});
    return {};
}

TArtistBio LookupArtistBio(const QString &name, const QString &mbid, const TLastFMFactory &lastfm)
{
    const std::shared_ptr<TArtistInfoCache> cacheHolder = ArtistInfoCache();
    const QString key = TArtistInfoCache::Key(mbid, name);
    TArtistInfoCache *cache = key.isEmpty() ? nullptr : cacheHolder.get();
    if (cache) {
        // A cached bio is returned even when its text is empty.
        if (const auto known = cache->Bio(key))
            return TArtistBio{known->Text, known->Source, known->Url, known->Lang};
    }

    TAttempts attempts;
    TArtistBio bio;
    attempts.Try([&] {
        TLastFM client = lastfm ? lastfm() : TLastFM();
        // Asks for Russian text; an answer without an artist object counts as nothing found.
        if (!client.IsConfigured() || LastFMAnswer(client.Artist.GetInfo(name, mbid, QStringLiteral("ru"))) != 0
            || !client.Artist.Info.Has(QStringLiteral("artist")))
            return;
        const TJsonObject artist = client.Artist.Info.Obj(QStringLiteral("artist"));
        const QString summary = artist.Obj(QStringLiteral("bio")).Str(QStringLiteral("summary")).trimmed();
        // The summary is kept as HTML; it is converted here only to check that it has visible
        // text.
        if (HtmlToText(summary).isEmpty())
            return;
        bio = TArtistBio{summary, SourceLastFM, StrOrEmpty(artist, QStringLiteral("url")), QStringLiteral("ru")};
    });
    if (bio.Text.isEmpty() && !mbid.isEmpty()) {
        attempts.Try([&] {
            const TArtistInfoCache::TWikidata wikidata = WikidataOf(cache, key, mbid);
            // Russian is tried before English; the first non-empty summary wins and ends the loop.
            for (const auto &[lang, title] : {std::pair{QStringLiteral("ru"), wikidata.RuWiki}, std::pair{QStringLiteral("en"), wikidata.EnWiki}}) {
                if (title.isEmpty())
                    continue;
                const TWikipediaSummary summary = TWikipediaSummary::Lookup(lang, title);
                if (!summary.Text.isEmpty()) {
                    bio = TArtistBio{summary.Text, SourceWikipedia, summary.Url, lang};
                    return;
                }
            }
        });
    }
    // Once text is found, an earlier outage is dropped.
    if (bio.Text.isEmpty())
        attempts.RaiseOutage();
    // An empty bio is cached too, so a later call returns it from the cache without asking the
    // services.
    if (cache)
        cache->SetBio(key, {bio.Text, bio.Source, bio.Url, bio.Lang});
    return bio;
}

bool BioIsHtml(const QString &source)
{
    // An empty source and Last.fm both count as HTML; any other source, such as Wikipedia, does
    // not.
    return source.isEmpty() || source == SourceLastFM;
}

QString BioSourceLine(const QString &source, const QString &lang)
{
    if (source.isEmpty())
        return QString();
    QString line = QStringLiteral("Источник: ") + source;
    // Only an English Wikipedia bio gets the note that the text is in English; a Russian one gets
    // the plain line.
    if (source == SourceWikipedia && lang == u"en")
        line += QStringLiteral(" (на английском)");
    return line;
}
