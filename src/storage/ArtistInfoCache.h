#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// The library's memory of what the open web services said about an artist (table ArtistWebInfo), so
// that a picture or a biography is looked up once per artist and not at every showing, and the content
// digests of known placeholder pictures (table PicturePlaceholder). It has its own connection to the
// library, usable from any thread (statements are serialised); its writes wait while the library is
// locked. An answer of "nothing found" is forgotten after NoneKeptDays, so it is asked again.
class TArtistInfoCache {
public:
    explicit TArtistInfoCache(const QString &databasePath);
    ~TArtistInfoCache();

    static constexpr int NoneKeptDays = 30;

    // The key of an artist: its MusicBrainz id when it has one, else "name:" + its folded name; "" when
    // it has neither.
    static QString Key(const QString &mbid, const QString &name);

    // The artist's Wikidata item as MusicBrainz links it, and what the item says.
    struct TWikidata {
        QString Id;     // "Q1299"; "" when MusicBrainz links none
        QString Image;  // the Commons file of its image (P18), "" when none
        QString RuWiki; // titles of its Russian and English Wikipedia articles, "" when none
        QString EnWiki;
    };
    std::optional<TWikidata> Wikidata(const QString &key);
    void SetWikidata(const QString &key, const TWikidata &wikidata);

    struct TPicture {
        QString Url;    // "" when no service had a picture (placeholders count as none)
        QString Source; // "Last.fm", "Wikimedia Commons", "Deezer"
    };
    std::optional<TPicture> Picture(const QString &key);
    void SetPicture(const QString &key, const TPicture &picture, const QByteArray &digest = {});
    void ForgetPicture(const QString &key);

    struct TBio {
        QString Text;   // "" when no service had one
        QString Source; // "Last.fm", "Википедия"
        QString Url;    // the page it comes from
        QString Lang;   // "ru", "en"
    };
    std::optional<TBio> Bio(const QString &key);
    void SetBio(const QString &key, const TBio &bio);

    // Placeholder pictures by content: a digest is one when it is in the table, or, byRepetition, when
    // the same bytes are already the picture of two other artists (a search service's stand-in for
    // every artist it has no photo of), which puts it in the table.
    bool IsPlaceholderDigest(const QString &key, const QByteArray &digest, bool byRepetition);
    void AddPlaceholderDigest(const QByteArray &digest);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The process's cache (null when none is installed: every look-up asks the services).
std::shared_ptr<TArtistInfoCache> ArtistInfoCache();
void InstallArtistInfoCache(std::shared_ptr<TArtistInfoCache> cache);
