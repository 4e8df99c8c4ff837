#pragma once

#include "player/Sources.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDB;

// One web search of the sources lookup (YouTube, SoundCloud, and the account kinds once their
// clients exist). Search runs on the lookup's worker and raises EError on failure; ENotConfigured
// counts as no result.
struct TFoundSource {
    QString Caption;       // the menu line after the label
    TSourceItem Source;
    QStringList OtherStreams; // other texts under which the same source may already be listed
};

class TSourceSearch {
public:
    virtual ~TSourceSearch() = default;
    virtual QString Label() const = 0; // "[YouTube]"
    // Read on the user-interface thread when a lookup starts: a switched-off search is skipped.
    virtual bool Enabled(TDB *db) const { return true; }
    virtual QList<TFoundSource> Search(const QString &query) = 0;
};

// A running resolver of an account kind: turns a stored stream into an address the engine can open,
// on a worker. Destroying it cancels it, and a cancelled resolver never delivers.
class TStreamResolver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

// Starts a resolver for a source; onResult runs on the user-interface thread with an address that
// begins with "http" or an error text.
using TResolverFactory = std::function<std::unique_ptr<TStreamResolver>(const TSourceItem &source,
                                                                          std::function<void(const QString &result)> onResult)>;

// Whether the account of a kind has an access token (read on the user-interface thread).
using TTokenCheck = std::function<bool(TDB *db, TSourceType type)>;

// What the player knows of each source kind beyond the built-in ones. The accounts plug their VK and
// cloud kinds in here: a search step for the lookup and a resolver for playing.
class TSourceKinds {
public:
    static TSourceKinds &Instance();

    // Searches in lookup order; YouTube and SoundCloud are there from the start.
    std::vector<std::shared_ptr<TSourceSearch>> Searches() const;
    void AddSearch(std::shared_ptr<TSourceSearch> search);
    // The VK audio search, once the VK client exists: it runs only while the accounts' switch
    // VKAudiosSources is on.
    void AddVKSearch(std::shared_ptr<TSourceSearch> search);
    // Puts the built-in searches back (tests).
    void ResetSearches();
    void SetSearches(std::vector<std::shared_ptr<TSourceSearch>> searches);

    void SetResolver(TSourceType type, TResolverFactory factory);
    TResolverFactory Resolver(TSourceType type) const;

    bool HasToken(TDB *db, TSourceType type) const;
    void SetTokenCheck(TTokenCheck check);

private:
    TSourceKinds();
    std::vector<std::shared_ptr<TSourceSearch>> FSearches;
    TResolverFactory FResolvers[SourceTypeCount];
    TTokenCheck FTokenCheck;
};

// The built-in searches. Keys empty: the ones built into the program.
class TYouTubeSourceSearch : public TSourceSearch {
public:
    explicit TYouTubeSourceSearch(QString apiKey = {}) : FKey(std::move(apiKey)) {}
    QString Label() const override { return QStringLiteral("[YouTube]"); }
    QList<TFoundSource> Search(const QString &query) override;

private:
    QString FKey;
};

class TSoundCloudSourceSearch : public TSourceSearch {
public:
    explicit TSoundCloudSourceSearch(QString clientId = {}) : FClientId(std::move(clientId)) {}
    QString Label() const override { return QStringLiteral("[SoundCloud]"); }
    QList<TFoundSource> Search(const QString &query) override;

private:
    QString FClientId;
};
