/*
 * Keeps per-artist answers from web services in one ArtistWebInfo row per artist key, plus a
 * PicturePlaceholder table of picture digests. Each Set method first ensures the row exists, then
 * updates only its own group of columns together with that group's timestamp. Each getter returns
 * nullopt when the group was never stored, or when it holds an empty ("none") answer older than
 * NoneKeptDays, so the caller asks the service again. A process-wide instance is swapped and read
 * under a mutex.
 */
#include "storage/ArtistInfoCache.h"

#include "storage/ExecSQLWaitIfLocked.h"
#include "storage/SqlConnection.h"
#include "storage/SqlQuery.h"
#include "support/Clock.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <mutex>

namespace {

// Times are UTC text, compared as text.
QString TimeText(const QDateTime &time)
{
    // Fixed-width, zero-padded fields from year down to second make text order equal time order,
    // so SQL can compare them with >=. Converting to UTC keeps the order across time-zone changes.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// An answer of "none" older than this is asked again.
QString NoneExpiry()
{
    // The cut-off is now minus NoneKeptDays (30) days. A "none" answer stamped before it counts as
    // stale.
    return TimeText(Clock().Now().addDays(-TArtistInfoCache::NoneKeptDays));
}

std::mutex gInstalledMutex;
std::shared_ptr<TArtistInfoCache> gInstalled;

} // namespace

struct TArtistInfoCache::TImpl {
    // Each cache owns its own named connection to the library file, separate from the TDB
    // connections.
    explicit TImpl(const QString &path) : Connection(QStringLiteral("ArtistInfoCache"), path) {}
    TSqlConnection Connection;

    TSqlQuery Query(const char *name, const char *sql)
    {
        // The connection is opened before each statement is built.
        Connection.Open();
        return TSqlQuery(Connection, QString::fromLatin1(name), QString::fromLatin1(sql));
    }
    // Makes the artist's row when it has none.
    void EnsureRow(const QString &key)
    {
        // INSERT OR IGNORE leaves an existing row and its data untouched. The row is needed
        // because the UPDATE that follows changes nothing when there is no row.
        TSqlQuery add = Query("AWI_Ensure", "INSERT OR IGNORE INTO ArtistWebInfo (artist_key) VALUES (:key)");
        add.Bind(QStringLiteral("key"), key);
        ExecSQLWaitIfLocked(add);
    }
};

TArtistInfoCache::TArtistInfoCache(const QString &databasePath) : FImpl(std::make_unique<TImpl>(databasePath))
{
}

TArtistInfoCache::~TArtistInfoCache() = default;

QString TArtistInfoCache::Key(const QString &mbid, const QString &name)
{
    // Only a complete UUID is taken as an id, lower-cased so that case variants share one row.
    // Anything else falls back to the name.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (uuid.match(mbid).hasMatch())
        return mbid.toLower();
    const QString folded = FoldName(name.trimmed());
    // The "name:" prefix keeps name keys apart from UUID keys. A name that folds to nothing gives
    // "", which is the "no key" result.
    return folded.isEmpty() ? QString() : QStringLiteral("name:") + folded;
}

std::optional<TArtistInfoCache::TWikidata> TArtistInfoCache::Wikidata(const QString &key)
{
    // A row counts only when wikidata_at is set, meaning the item was asked for. An empty id is
    // the "none" answer and is returned only while fresh. A non-empty id is kept with no expiry.
    TSqlQuery q = FImpl->Query("AWI_Wikidata", "SELECT wikidata, wikidata_image, wikidata_ruwiki, wikidata_enwiki FROM ArtistWebInfo "
                                               "WHERE artist_key = :key AND wikidata_at IS NOT NULL "
                                               "AND (wikidata <> '' OR wikidata_at >= :expiry)");
    q.Bind(QStringLiteral("key"), key).Bind(QStringLiteral("expiry"), NoneExpiry()).Exec();
    if (q.IsEmpty())
        return std::nullopt;
    // NULL columns read as "", so an absent image or article title comes back empty.
    return TWikidata{q.Value(QStringLiteral("wikidata")).toString(), q.Value(QStringLiteral("wikidata_image")).toString(),
                     q.Value(QStringLiteral("wikidata_ruwiki")).toString(), q.Value(QStringLiteral("wikidata_enwiki")).toString()};
}

void TArtistInfoCache::SetWikidata(const QString &key, const TWikidata &wikidata)
{
    FImpl->EnsureRow(key);
    // The whole group is overwritten and wikidata_at is restamped with the current time. This is
    // also how an empty "none" answer is recorded.
    TSqlQuery q = FImpl->Query("AWI_SetWikidata", "UPDATE ArtistWebInfo SET wikidata = :id, wikidata_image = :image, wikidata_ruwiki = :ru, "
                                                  "wikidata_enwiki = :en, wikidata_at = :at WHERE artist_key = :key");
    q.Bind(QStringLiteral("id"), wikidata.Id)
        .Bind(QStringLiteral("image"), wikidata.Image)
        .Bind(QStringLiteral("ru"), wikidata.RuWiki)
        .Bind(QStringLiteral("en"), wikidata.EnWiki)
        .Bind(QStringLiteral("at"), TimeText(Clock().Now()))
        .Bind(QStringLiteral("key"), key);
    ExecSQLWaitIfLocked(q);
}

std::optional<TArtistInfoCache::TPicture> TArtistInfoCache::Picture(const QString &key)
{
    // Same freshness rule as Wikidata: a found picture never expires, while an empty Url expires
    // after NoneKeptDays.
    TSqlQuery q = FImpl->Query("AWI_Picture", "SELECT picture_url, picture_source FROM ArtistWebInfo WHERE artist_key = :key "
                                              "AND picture_at IS NOT NULL AND (picture_url <> '' OR picture_at >= :expiry)");
    q.Bind(QStringLiteral("key"), key).Bind(QStringLiteral("expiry"), NoneExpiry()).Exec();
    if (q.IsEmpty())
        return std::nullopt;
    return TPicture{q.Value(QStringLiteral("picture_url")).toString(), q.Value(QStringLiteral("picture_source")).toString()};
}

void TArtistInfoCache::SetPicture(const QString &key, const TPicture &picture, const QByteArray &digest)
{
    FImpl->EnsureRow(key);
    // The digest is stored next to the picture so that IsPlaceholderDigest can count how many
    // artists share the same bytes.
    TSqlQuery q = FImpl->Query("AWI_SetPicture", "UPDATE ArtistWebInfo SET picture_url = :url, picture_source = :source, "
                                                 "picture_digest = :digest, picture_at = :at WHERE artist_key = :key");
    q.Bind(QStringLiteral("url"), picture.Url)
        .Bind(QStringLiteral("source"), picture.Source)
        .Bind(QStringLiteral("digest"), digest.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(digest.toHex())))
        .Bind(QStringLiteral("at"), TimeText(Clock().Now()))
        .Bind(QStringLiteral("key"), key);
    ExecSQLWaitIfLocked(q);
}

void TArtistInfoCache::ForgetPicture(const QString &key)
{
    // Clearing picture_at as well makes Picture return nullopt, so the next showing asks the
    // services again. There is no EnsureRow here, because without a row there is nothing to
    // forget.
    TSqlQuery q = FImpl->Query("AWI_ForgetPicture", "UPDATE ArtistWebInfo SET picture_url = NULL, picture_source = NULL, "
                                                    "picture_digest = NULL, picture_at = NULL WHERE artist_key = :key");
    q.Bind(QStringLiteral("key"), key);
    ExecSQLWaitIfLocked(q);
}

std::optional<TArtistInfoCache::TBio> TArtistInfoCache::Bio(const QString &key)
{
    // Same freshness rule as the other groups, with an empty bio text as the "none" answer.
    TSqlQuery q = FImpl->Query("AWI_Bio", "SELECT bio, bio_source, bio_url, bio_lang FROM ArtistWebInfo WHERE artist_key = :key "
                                          "AND bio_at IS NOT NULL AND (bio <> '' OR bio_at >= :expiry)");
    q.Bind(QStringLiteral("key"), key).Bind(QStringLiteral("expiry"), NoneExpiry()).Exec();
    if (q.IsEmpty())
        return std::nullopt;
    return TBio{q.Value(QStringLiteral("bio")).toString(), q.Value(QStringLiteral("bio_source")).toString(),
                q.Value(QStringLiteral("bio_url")).toString(), q.Value(QStringLiteral("bio_lang")).toString()};
}

void TArtistInfoCache::SetBio(const QString &key, const TBio &bio)
{
    FImpl->EnsureRow(key);
    TSqlQuery q = FImpl->Query("AWI_SetBio", "UPDATE ArtistWebInfo SET bio = :bio, bio_source = :source, bio_url = :url, "
                                             "bio_lang = :lang, bio_at = :at WHERE artist_key = :key");
    q.Bind(QStringLiteral("bio"), bio.Text)
        .Bind(QStringLiteral("source"), bio.Source)
        .Bind(QStringLiteral("url"), bio.Url)
        .Bind(QStringLiteral("lang"), bio.Lang)
        .Bind(QStringLiteral("at"), TimeText(Clock().Now()))
        .Bind(QStringLiteral("key"), key);
    ExecSQLWaitIfLocked(q);
}

bool TArtistInfoCache::IsPlaceholderDigest(const QString &key, const QByteArray &digest, bool byRepetition)
{
    // The hex text is what SetPicture stored in picture_digest, so both tables are compared in the
    // same form.
    const QString hex = QString::fromLatin1(digest.toHex());
    TSqlQuery known = FImpl->Query("AWI_PlaceholderKnown", "SELECT 1 FROM PicturePlaceholder WHERE digest = :digest");
    known.Bind(QStringLiteral("digest"), hex).Exec();
    // A digest already in the table is a placeholder whatever byRepetition says.
    if (!known.IsEmpty())
        return true;
    if (!byRepetition)
        return false;
    // The asking artist is excluded by key, so its own earlier copy of the picture does not count
    // toward the repetition.
    TSqlQuery shared = FImpl->Query("AWI_PictureShared", "SELECT count(*) AS artists FROM ArtistWebInfo "
                                                         "WHERE picture_digest = :digest AND artist_key <> :key");
    shared.Bind(QStringLiteral("digest"), hex).Bind(QStringLiteral("key"), key).Exec();
    // Two or more other artists are needed. For example, if artists A and B already store digest D
    // and artist C gets D, the count is 2, so D becomes a placeholder. With only A, the count is 1
    // and D is accepted.
    if (shared.Value(QStringLiteral("artists")).toInt() < 2)
        return false;
    // Recording the digest here also clears A's and B's pictures, so they are looked up again.
    AddPlaceholderDigest(digest);
    return true;
}

void TArtistInfoCache::AddPlaceholderDigest(const QByteArray &digest)
{
    const QString hex = QString::fromLatin1(digest.toHex());
    // The artists that got these bytes before they were known are asked again.
    TSqlQuery q = FImpl->Query("AWI_AddPlaceholder", "INSERT OR IGNORE INTO PicturePlaceholder (digest) VALUES (:digest);\n"
                                                     "UPDATE ArtistWebInfo SET picture_url = NULL, picture_source = NULL, "
                                                     "picture_digest = NULL, picture_at = NULL WHERE picture_digest = :digest");
    q.Bind(QStringLiteral("digest"), hex);
    ExecSQLWaitIfLocked(q);
}

std::shared_ptr<TArtistInfoCache> ArtistInfoCache()
{
    // A copy of the shared pointer is returned under the lock, so the caller keeps the cache alive
    // even if another thread installs a different one.
    std::lock_guard lock(gInstalledMutex);
    return gInstalled;
}

void InstallArtistInfoCache(std::shared_ptr<TArtistInfoCache> cache)
{
    std::lock_guard lock(gInstalledMutex);
    // Installing null turns the cache off for later callers. Those already holding a pointer keep
    // their own copy.
    gInstalled = std::move(cache);
}
