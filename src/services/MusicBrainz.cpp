/*
 * Queries the MusicBrainz web service for recordings, releases, release groups and artists, and
 * turns each XML reply into lists of TMB* records. Each search or lookup clears its list and
 * fetches one or more pages through MusicBrainzSpacedGet or MusicBrainzGet. It then finds the list
 * element under the document's root and fills one record per child node. Status and type texts map
 * to enums through two fixed tables that raise EError on unknown text. Release groups can then be
 * dated by a second browse, sorted by date, and reduced to a discography order of indices.
 */
#include "services/MusicBrainz.h"

#include "services/MusicBrainzGate.h"
#include "services/ServiceHttp.h"
#include "support/Errors.h"
#include "support/UrlUtils.h"
#include "support/XmlReader.h"

#include <functional>
#include <initializer_list>

namespace {

// The page size sent with each paged request; ReadReleaseGroupPages advances the offset by the
// same 100.
const QString PageSize = QStringLiteral("100");

// The search syntax treats "/" as a regular expression delimiter.
QString EscapeSlash(const QString &query)
{
    QString result = query;
    result.replace(u'/', QLatin1String("\\/"));
    return result;
}

// Identifiers go into the path as they are; encoding keeps a stray character from breaking the address
// and changes nothing in a real MBID.
QString IdPart(const QString &id)
{
    return UrlEncode(MBIDText(id));
}

// The first child of the parsed document is taken as the root element, and an empty parse gives a
// default TXmlNode.
TXmlNode DocumentElement(const QByteArray &body)
{
    const QList<TXmlNode> roots = ParseXml(body).Children();
    return roots.isEmpty() ? TXmlNode() : roots.first();
}

// Follows one named child per step, so {"release", "medium-list"} reaches release/medium-list
// under the node.
TXmlNode Walk(TXmlNode node, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        node = node.Child(QLatin1String(name));
    return node;
}

// Only the one artist reached through artist-credit/name-credit is read from a credit.
TXmlNode CreditedArtist(const TXmlNode &node)
{
    return Walk(node, {"artist-credit", "name-credit", "artist"});
}

QString Text(const TXmlNode &node, const char *child)
{
    return node.ChildText(QLatin1String(child));
}

QString Attr(const TXmlNode &node, const char *name)
{
    return node.Attr(QLatin1String(name));
}

int ScoreOr(const TXmlNode &node, int fallback)
{
    // Reads the score attribute through IntOr with the caller's fallback; the searches pass -1.
    return IntOr(Attr(node, "score"), fallback);
}

template <typename T>
void SelectionSortByDate(std::vector<T> &items)
{
    // Selection sort on Date with <. Each pass swaps the smallest remaining date into position i,
    // so items with equal dates can change their relative order. With the Date texts "2003",
    // "1999-05" and "", the result is "", "1999-05", "2003".
    const size_t n = items.size();
    // The test is written as i + 1 < n so that an empty list, where n - 1 would wrap around, makes
    // no pass.
    for (size_t i = 0; i + 1 < n; ++i) {
        size_t min = i;
        for (size_t j = i + 1; j < n; ++j) {
            if (items[j].Date < items[min].Date)
                min = j;
        }
        if (min != i)
            std::swap(items[i], items[min]);
    }
}

QString Offset(int n)
{
    return QString::number(n);
}

} // namespace

QString MBIDText(const QString &text)
{
    // An MBID is a 36-character UUID text, so anything after that is cut off and shorter text is
    // kept whole.
    return text.left(36);
}

TMBReleaseStatus MBReleaseStatusFromText(const QString &text)
{
    const QString lower = text.toLower();
    // Empty text means no status was given and maps to mbrsUnknown, as "-" does; matching ignores
    // case through toLower.
    if (lower.isEmpty())
        return mbrsUnknown;
    static const struct {
        const char *Text;
        TMBReleaseStatus Value;
    } table[] = {{"official", mbrsOfficial},
                 {"promotion", mbrsPromotion},
                 {"bootleg", mbrsBootleg},
                 {"pseudo-release", mbrsPseudoRelease},
                 {"-", mbrsUnknown}};
    for (const auto &entry : table) {
        if (lower == QLatin1String(entry.Text))
            return entry.Value;
    }
    // Any other text raises EError, which aborts the whole search or lookup that was reading it.
    throw EError(QStringLiteral("No add status - ") + lower);
}

TMBReleaseType MBReleaseTypeFromText(const QString &text)
{
    const QString lower = text.toLower();
    // Empty text gives mbrtNone, and any text not in the table raises EError.
    if (lower.isEmpty())
        return mbrtNone;
    static const struct {
        const char *Text;
        TMBReleaseType Value;
    } table[] = {{"nat", mbrtNat},
                 {"album", mbrtAlbum},
                 {"single", mbrtSingle},
                 {"ep", mbrtEP},
                 {"compilation", mbrtCompilation},
                 {"soundtrack", mbrtSoundtrack},
                 {"spokenword", mbrtSpokenWord},
                 {"interview", mbrtInterview},
                 {"audiobook", mbrtAudioBook},
                 {"live", mbrtLive},
                 {"remix", mbrtRemix},
                 {"other", mbrtOther},
                 {"broadcast", mbrtBroadcast}};
    for (const auto &entry : table) {
        if (lower == QLatin1String(entry.Text))
            return entry.Value;
    }
    throw EError(QStringLiteral("No add Release Type - ") + lower);
}

// ---- TMBRecordings

void TMBRecordings::Search(const QString &query)
{
    // The list is cleared before the request, so a failed request leaves it empty.
    FItems.clear();
    const QByteArray body = MusicBrainzSpacedGet(QStringLiteral("/ws/2/recording/?query=") + UrlEncode(query));
    const QList<TXmlNode> children = DocumentElement(body).Child(QStringLiteral("recording-list")).Children();
    // The records are sized to the number of children first and then filled in place by index.
    FItems.resize(static_cast<size_t>(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i) {
        const TXmlNode &node = children.at(i);
        TMBRecording &rec = FItems[static_cast<size_t>(i)];
        // The score is read with StrictInt rather than the ScoreOr fallback that the other
        // searches use.
        rec.Score = StrictInt(Attr(node, "score"));
        rec.MBID = MBIDText(Attr(node, "id"));
        rec.Title = Text(node, "title");
        rec.Length = IntOr(Text(node, "length"), 0);
        const TXmlNode artist = CreditedArtist(node);
        rec.Artist.MBID = Attr(artist, "id");
        rec.Artist.Name = Text(artist, "name");
        rec.Artist.SortName = Text(artist, "sort-name");
        rec.Artist.Disambiguation = Text(artist, "disambiguation");
        for (const TXmlNode &r : node.Child(QStringLiteral("release-list")).Children()) {
            TMBRelease release;
            release.MBID = MBIDText(Attr(r, "id"));
            release.Title = Text(r, "title");
            release.Status = MBReleaseStatusFromText(Text(r, "status"));
            const TXmlNode group = r.Child(QStringLiteral("release-group"));
            release.ReleaseGroup.MBID = MBIDText(Attr(group, "id"));
            release.ReleaseGroup.ReleaseType = MBReleaseTypeFromText(Attr(group, "type"));
            release.ReleaseGroup.PrimaryType = Text(group, "primary-type");
            release.Date = Text(r, "date");
            release.Country = Text(r, "country");
            TMBMedium medium;
            // Each release gets exactly one medium, holding only the position found by Walk under
            // medium-list.
            medium.Position = Walk(r, {"medium-list", "medium", "position"}).Text();
            release.Mediums.Append(medium);
            rec.Releases.Append(release);
        }
    }
}

// ---- TMBRelease

void TMBRelease::Lookup(const QString &releaseMBID)
{
    // An empty argument falls back to the release's own MBID, so a release filled by a search can
    // be looked up with an empty argument.
    const QString id = releaseMBID.isEmpty() ? MBID : releaseMBID;
    // Mediums is cleared before the request, so a failed request leaves it empty rather than
    // stale.
    Mediums.Clear();
    // The request asks for recordings, labels and artist credits, but only media, tracks,
    // recordings and credited artists are read from the reply.
    const QByteArray body = MusicBrainzSpacedGet(QStringLiteral("/ws/2/release/") + IdPart(id)
                                                 + QStringLiteral("?inc=recordings+labels+artist-credits"));
    const TXmlNode list = Walk(DocumentElement(body), {"release", "medium-list"});
    for (const TXmlNode &m : list.Children()) {
        TMBMedium medium;
        medium.Position = Text(m, "position");
        for (const TXmlNode &t : m.Child(QStringLiteral("track-list")).Children()) {
            TMBTrack track;
            track.MBID = MBIDText(Attr(t, "id"));
            track.Length = IntOr(Text(t, "length"), 0);
            track.Number = Text(t, "number");
            const TXmlNode rec = t.Child(QStringLiteral("recording"));
            track.Recording.MBID = MBIDText(Attr(rec, "id"));
            track.Recording.Title = Text(rec, "title");
            track.Recording.Length = IntOr(Text(rec, "length"), 0);
            const TXmlNode artist = CreditedArtist(rec);
            track.Recording.Artist.MBID = Attr(artist, "id");
            track.Recording.Artist.Name = Text(artist, "name");
            track.Recording.Artist.SortName = Text(artist, "sort-name");
            medium.Tracks.Append(track);
        }
        Mediums.Append(medium);
    }
}

// ---- TMBReleases

int TMBReleases::Count() const
{
    return static_cast<int>(FItems.size());
}

TMBRelease &TMBReleases::GetRelease(int index)
{
    // at() checks the index and throws std::out_of_range for anything outside 0..Count()-1.
    return FItems.at(static_cast<size_t>(index));
}

const TMBRelease &TMBReleases::GetRelease(int index) const
{
    return FItems.at(static_cast<size_t>(index));
}

void TMBReleases::Clear()
{
    FItems.clear();
}

void TMBReleases::Append(const TMBRelease &release)
{
    FItems.push_back(release);
}

void TMBReleases::Search(const QString &query)
{
    FItems.clear();
    // The query is escaped for slashes and then URL-encoded for the address.
    const QByteArray body = MusicBrainzSpacedGet(QStringLiteral("/ws/2/release/?query=") + UrlEncode(EscapeSlash(query)));
    const QList<TXmlNode> children = DocumentElement(body).Child(QStringLiteral("release-list")).Children();
    FItems.resize(static_cast<size_t>(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i) {
        const TXmlNode &node = children.at(i);
        TMBRelease &release = FItems[static_cast<size_t>(i)];
        release.MBID = MBIDText(Attr(node, "id"));
        release.Title = Text(node, "title");
        release.Artist = Walk(CreditedArtist(node), {"name"}).Text();
        release.Date = Text(node, "date");
        release.Barcode = Text(node, "barcode");
        release.ASIN = Text(node, "asin");
        release.Country = Text(node, "country");
        release.LabelName = Walk(node, {"label-info-list", "label-info", "label", "name"}).Text();
        // An 8-bit score: -1 (none) wraps to 255.
        release.Score = static_cast<quint8>(ScoreOr(node, -1));
    }
}

void TMBReleases::LookupByReleaseGroupID(const QString &releaseGroupID)
{
    FItems.clear();
    // Browses one release group with its releases, and each release gets its MBID, title, date,
    // barcode, packaging and status.
    const QByteArray body = MusicBrainzSpacedGet(QStringLiteral("/ws/2/release-group/") + IdPart(releaseGroupID)
                                                 + QStringLiteral("?inc=releases+artists"));
    const QList<TXmlNode> children = Walk(DocumentElement(body), {"release-group", "release-list"}).Children();
    FItems.resize(static_cast<size_t>(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i) {
        const TXmlNode &node = children.at(i);
        TMBRelease &release = FItems[static_cast<size_t>(i)];
        release.MBID = MBIDText(Attr(node, "id"));
        release.Title = Text(node, "title");
        release.Date = Text(node, "date");
        release.Barcode = Text(node, "barcode");
        release.Packaging = Text(node, "packaging");
        release.Status = MBReleaseStatusFromText(Text(node, "status"));
    }
}

void TMBReleases::SortByDate()
{
    SelectionSortByDate(FItems);
}

// ---- TMBReleaseGroup

bool TMBReleaseGroup::IsOfficial() const
{
    // Each call makes a new release-group lookup. The group counts as official when any release is
    // official or has no status, and a group with no releases is not official.
    TMBReleases releases;
    releases.LookupByReleaseGroupID(MBID);
    for (int i = 0; i < releases.Count(); ++i) {
        const TMBReleaseStatus status = releases.GetRelease(i).Status;
        if (status == mbrsOfficial || status == mbrsUnknown)
            return true;
    }
    return false;
}

// ---- TMBReleaseGroups

void TMBReleaseGroups::Search(const QString &albumName)
{
    // The album name is escaped and encoded, then prefixed with the release: field.
    ReadSearch(QStringLiteral("release:") + UrlEncode(EscapeSlash(albumName)));
}

void TMBReleaseGroups::SearchQuery(const QString &query)
{
    // The query is escaped and encoded here, so ReadSearch takes it ready for the address.
    ReadSearch(UrlEncode(EscapeSlash(query)));
}

void TMBReleaseGroups::ReadSearch(const QString &encodedQuery)
{
    FItems.clear();
    const QByteArray body = MusicBrainzSpacedGet(QStringLiteral("/ws/2/release-group/?query=") + encodedQuery);
    const QList<TXmlNode> children = DocumentElement(body).Child(QStringLiteral("release-group-list")).Children();
    FItems.resize(static_cast<size_t>(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i) {
        const TXmlNode &node = children.at(i);
        TMBReleaseGroup &group = FItems[static_cast<size_t>(i)];
        // Artist is given a fresh value with emplace before its fields are set through ->.
        group.Artist.emplace();
        group.MBID = MBIDText(Attr(node, "id"));
        group.ReleaseType = MBReleaseTypeFromText(Attr(node, "type"));
        group.Title = Text(node, "title");
        const TXmlNode artist = CreditedArtist(node);
        group.Artist->Name = Text(artist, "name");
        group.Artist->MBID = Attr(artist, "id");
        group.Score = ScoreOr(node, -1);
    }
}

namespace {

// Reads the release groups of path page by page (100 a page), handing each to read, while a page holds
// more than lastPageBelow entries.
void ReadReleaseGroupPages(const QString &path, qsizetype lastPageBelow, const std::function<void(const TXmlNode &)> &read)
{
    // n is the offset of the next page: 0, 100, 200 and so on.
    int n = 0;
    qsizetype pageCount = 0;
    do {
        const QByteArray body = MusicBrainzSpacedGet(path + QStringLiteral("&limit=") + PageSize
                                                     + QStringLiteral("&offset=") + Offset(n));
        n += 100;
        const QList<TXmlNode> children = DocumentElement(body).Child(QStringLiteral("release-group-list")).Children();
        // With lastPageBelow 99, 250 groups come in pages of 100, 100 and 50, and reading stops
        // after the third page. With 0, a fourth request is made, and reading stops on its empty
        // page.
        pageCount = children.size();
        for (const TXmlNode &node : children)
            read(node);
    } while (pageCount > lastPageBelow);
}

} // namespace

void TMBReleaseGroups::LookupByArtistID(const QString &artistID)
{
    FItems.clear();
    // lastPageBelow 0 keeps reading until a page comes back empty.
    ReadReleaseGroupPages(QStringLiteral("/ws/2/release-group?artist=") + IdPart(artistID), 0, [this](const TXmlNode &node) {
        TMBReleaseGroup group;
        group.MBID = MBIDText(Attr(node, "id"));
        group.ReleaseType = MBReleaseTypeFromText(Attr(node, "type"));
        group.Title = Text(node, "title");
        group.Date = Text(node, "first-release-date");
        FItems.push_back(group);
    });
}

void TMBReleaseGroups::SearchByArtistID(const QString &artistID)
{
    FItems.clear();
    const QString id = IdPart(artistID);
    // The search marks a group official when any of its listed releases is official or has no
    // status.
    ReadReleaseGroupPages(QStringLiteral("/ws/2/release-group/?query=arid:") + id, 99, [this](const TXmlNode &node) {
        TMBReleaseGroup group;
        group.MBID = MBIDText(Attr(node, "id"));
        group.ReleaseType = MBReleaseTypeFromText(Attr(node, "type"));
        group.Title = Text(node, "title");
        group.Official = false;
        for (const TXmlNode &r : node.Child(QStringLiteral("release-list")).Children()) {
            const TMBReleaseStatus status = MBReleaseStatusFromText(Text(r, "status"));
            if (status == mbrsOfficial || status == mbrsUnknown) {
                group.Official = true;
                break;
            }
        }
        FItems.push_back(group);
    });
    // The search gives no dates: the browse of the same artist does.
    ReadReleaseGroupPages(QStringLiteral("/ws/2/release-group?artist=") + id, 99, [this](const TXmlNode &node) {
        // The browse id is matched against the stored MBIDs, and only the first group with that id
        // gets the date; groups the browse does not list are left without a date set.
        const QString childID = Attr(node, "id");
        for (TMBReleaseGroup &group : FItems) {
            if (group.MBID == childID) {
                group.Date = Text(node, "first-release-date");
                break;
            }
        }
    });
}

void TMBReleaseGroups::SortByDate()
{
    SelectionSortByDate(FItems);
}

std::vector<int> TMBReleaseGroups::DiscographyOrder() const
{
    // Album, EP and compilation count as album types for the first pass.
    const auto isAlbum = [](TMBReleaseType type) { return type == mbrtAlbum || type == mbrtEP || type == mbrtCompilation; };
    std::vector<int> order;
    // The first pass collects the indices of official album-type groups in list order.
    for (int i = 0; i < Count(); ++i) {
        if (FItems[size_t(i)].Official && isAlbum(FItems[size_t(i)].ReleaseType))
            order.push_back(i);
    }
    // The second pass walks back from the last group. It skips unofficial groups and types outside
    // mbrtAlbum..mbrtCompilation in enum order, and ends at the first remaining group that is not
    // a single. The singles met before that point are appended, last index first.
    for (int i = Count() - 1; i >= 0; --i) {
        const TMBReleaseGroup &group = FItems[size_t(i)];
        if (!group.Official || group.ReleaseType < mbrtAlbum || group.ReleaseType > mbrtCompilation)
            continue;
        if (group.ReleaseType != mbrtSingle)
            break;
        order.push_back(i);
    }
    return order;
}

// ---- TMBArtists

void TMBArtists::Search(const QString &query)
{
    FItems.clear();
    // The artist search uses MusicBrainzGet instead of MusicBrainzSpacedGet, and it keeps the id
    // attribute without passing it through MBIDText.
    const QByteArray body = MusicBrainzGet(QStringLiteral("/ws/2/artist/?query=") + UrlEncode(EscapeSlash(query)));
    const QList<TXmlNode> children = DocumentElement(body).Child(QStringLiteral("artist-list")).Children();
    FItems.resize(static_cast<size_t>(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i) {
        const TXmlNode &node = children.at(i);
        TMBArtist &artist = FItems[static_cast<size_t>(i)];
        artist.MBID = Attr(node, "id");
        artist.Name = Text(node, "name");
        artist.SortName = Text(node, "sort-name");
        artist.Country = Text(node, "country");
        artist.Disambiguation = Text(node, "disambiguation");
        artist.Score = ScoreOr(node, -1);
    }
}
