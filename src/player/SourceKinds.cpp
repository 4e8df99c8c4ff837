/*
 * Holds the process-wide registry of source searches, resolver factories and the account-token
 * check, behind one mutex. Getters copy what they return under the lock, so searches and checks
 * run without it. The two built-in searches, YouTube and SoundCloud, return up to 10 found sources
 * each; VK searches are wrapped so they count as enabled only while the VK audio setting is on.
 */
#include "player/SourceKinds.h"

#include "player/SoundCloud.h"
#include "player/YouTube3.h"
#include "storage/DB.h"
#include "support/Errors.h"
#include "support/UrlUtils.h"

#include <mutex>

namespace {

std::mutex gKindsMutex;

// Only the four account kinds look at a stored token; a null database fails every kind, and other
// kinds pass.
bool SettingsTokenCheck(TDB *db, TSourceType type)
{
    if (!db)
        return false;
    switch (type) {
    case stVK:
        return !db->GetSetting(SettingsKeys::VKAccessToken).isEmpty();
    case stOneDrive:
        return !db->GetSetting(SettingsKeys::OneDriveAccessToken).isEmpty();
    case stGoogleDrive:
        return !db->GetSetting(SettingsKeys::GoogleAccessToken).isEmpty();
    case stDropBox:
        return !db->GetSetting(SettingsKeys::DropBoxAccessToken).isEmpty();
    default:
        return true;
    }
}

// A search that runs only while the VK switch of the accounts is on.
class TVKSwitchedSearch : public TSourceSearch {
public:
    explicit TVKSwitchedSearch(std::shared_ptr<TSourceSearch> search) : FSearch(std::move(search)) {}
    QString Label() const override { return FSearch->Label(); }
    bool Enabled(TDB *db) const override
    {
        // Search below runs the inner search whether or not the switch is on.
        return db && db->GetSetting(SettingsKeys::VKAudiosSources) && FSearch->Enabled(db);
    }
    QList<TFoundSource> Search(const QString &query) override { return FSearch->Search(query); }

private:
    std::shared_ptr<TSourceSearch> FSearch;
};

} // namespace

TSourceKinds &TSourceKinds::Instance()
{
    // Built once on first use; C++ makes that first construction thread-safe.
    static TSourceKinds kinds;
    return kinds;
}

TSourceKinds::TSourceKinds() : FTokenCheck(SettingsTokenCheck)
{
    ResetSearches();
}

std::vector<std::shared_ptr<TSourceSearch>> TSourceKinds::Searches() const
{
    std::lock_guard lock(gKindsMutex);
    // A copy: later Add or Set calls do not change a list already handed out, though the search
    // objects are shared.
    return FSearches;
}

void TSourceKinds::AddSearch(std::shared_ptr<TSourceSearch> search)
{
    std::lock_guard lock(gKindsMutex);
    FSearches.push_back(std::move(search));
}

void TSourceKinds::AddVKSearch(std::shared_ptr<TSourceSearch> search)
{
    AddSearch(std::make_shared<TVKSwitchedSearch>(std::move(search)));
}

void TSourceKinds::ResetSearches()
{
    // Drops every added search, VK ones too, and keeps only the two built-ins.
    SetSearches({std::make_shared<TYouTubeSourceSearch>(), std::make_shared<TSoundCloudSourceSearch>()});
}

void TSourceKinds::SetSearches(std::vector<std::shared_ptr<TSourceSearch>> searches)
{
    std::lock_guard lock(gKindsMutex);
    FSearches = std::move(searches);
}

void TSourceKinds::SetResolver(TSourceType type, TResolverFactory factory)
{
    std::lock_guard lock(gKindsMutex);
    FResolvers[type] = std::move(factory);
}

TResolverFactory TSourceKinds::Resolver(TSourceType type) const
{
    std::lock_guard lock(gKindsMutex);
    return FResolvers[type];
}

bool TSourceKinds::HasToken(TDB *db, TSourceType type) const
{
    TTokenCheck check;
    {
        std::lock_guard lock(gKindsMutex);
        // The check is copied under the lock and called after it, so a check that calls back into
        // this registry does not deadlock on the non-recursive mutex.
        check = FTokenCheck;
    }
    // Kinds without an account pass without calling the check.
    return !SourceTypeNeedsAccount(type) || (check && check(db, type));
}

void TSourceKinds::SetTokenCheck(TTokenCheck check)
{
    std::lock_guard lock(gKindsMutex);
    // An empty check restores the settings-based default.
    FTokenCheck = check ? std::move(check) : TTokenCheck(SettingsTokenCheck);
}

QList<TFoundSource> TYouTubeSourceSearch::Search(const QString &query)
{
    const TJsonObject reply = TYouTube3(FKey).Search(query, 10);
    QList<TFoundSource> found;
    // A reply without items gives no results rather than an error.
    if (reply.IsNull(QStringLiteral("items")))
        return found;
    const TJsonArray items = reply.Arr(QStringLiteral("items"));
    for (qsizetype i = 0; i < items.Count(); ++i) {
        const TJsonObject item = items.Obj(i);
        const TJsonObject id = item.Obj(QStringLiteral("id"));
        // Channels and playlists of the result carry no video id.
        if (id.IsNull(QStringLiteral("videoId")))
            continue;
        const QString title = item.Obj(QStringLiteral("snippet")).Str(QStringLiteral("title"));
        found << TFoundSource{title, TSourceItem{title, stYouTube, id.Str(QStringLiteral("videoId")), {}}, {}};
    }
    return found;
}

QList<TFoundSource> TSoundCloudSourceSearch::Search(const QString &query)
{
    const TSoundCloudReply reply =
        TSoundCloud(FClientId).Tracks({}, {}, QStringLiteral("q=") + UrlEncode(query) + QStringLiteral("&limit=10"));
    // A single object instead of a list is an error, not an empty result.
    if (!reply.IsArray)
        throw EError(QStringLiteral("SoundCloud: a list of tracks was expected"));
    QList<TFoundSource> found;
    for (qsizetype i = 0; i < reply.Array.Count(); ++i) {
        const TJsonObject track = reply.Array.Obj(i);
        if (track.IsNull(QStringLiteral("stream_url")))
            continue;
        // The numeric id goes into the source, and stream_url into the result's last field.
        const QString id = QString::number(track.Int(QStringLiteral("id")));
        // Titles arrive decoded once as UTF-8 by the client, so they need no repair here.
        const QString title = track.Str(QStringLiteral("title"));
        found << TFoundSource{title, TSourceItem{title, stSoundCloud, id, {}}, {track.Str(QStringLiteral("stream_url"))}};
    }
    return found;
}
