#pragma once

#include "player/SourceKinds.h"
#include "support/StrictJson.h"

#include <functional>
#include <memory>

class TAccountTokens;
class TBackgroundJob;

// A stored VK or cloud source turned into an address the engine can open, on a worker of its own,
// with the accounts' tokens and their renewal rule. The result (an address beginning with "http" or an
// error text) is delivered on the user-interface thread unless the resolver was destroyed before.
class TAccountAudioStream : public TStreamResolver {
    Q_OBJECT
public:
    using TOnResult = std::function<void(const QString &result)>;
    ~TAccountAudioStream() override;

    const QString &Audio() const { return FAudio; }

protected:
    // resolve runs on the worker and raises on failure (its message becomes the result); it must not
    // touch the resolver, which may be gone by then.
    using TResolve = QString (*)(TAccountTokens &tokens, const QString &audio);
    TAccountAudioStream(TAccountTokens &tokens, QString audio, TOnResult onResult, TResolve resolve);

private:
    void Start(TResolve resolve);

    TAccountTokens &FTokens;
    QString FAudio;
    TOnResult FOnResult;
    std::unique_ptr<TBackgroundJob> FJob;
};

// "<owner_id>_<id>" through audio.getById.
class TVKAudioStream : public TAccountAudioStream {
    Q_OBJECT
public:
    TVKAudioStream(TAccountTokens &tokens, const QString &audio, TOnResult onResult);

    static QString Resolve(TAccountTokens &tokens, const QString &audio);
};

// An item id: its "@content.downloadUrl" ("itemNotFound" renews the token once).
class TOneDriveAudioStream : public TAccountAudioStream {
    Q_OBJECT
public:
    TOneDriveAudioStream(TAccountTokens &tokens, const QString &audio, TOnResult onResult);

    static QString Resolve(TAccountTokens &tokens, const QString &audio);
};

// A file id: its "downloadUrl" with the access token in use.
class TGoogleDriveAudioStream : public TAccountAudioStream {
    Q_OBJECT
public:
    TGoogleDriveAudioStream(TAccountTokens &tokens, const QString &audio, TOnResult onResult);

    static QString Resolve(TAccountTokens &tokens, const QString &audio);
};

// A file path: its temporary media address.
class TDropBoxAudioStream : public TAccountAudioStream {
    Q_OBJECT
public:
    TDropBoxAudioStream(TAccountTokens &tokens, const QString &audio, TOnResult onResult);

    static QString Resolve(TAccountTokens &tokens, const QString &audio);
};

// VK's audio search for the sources lookup.
class TVKSourceSearch : public TSourceSearch {
public:
    explicit TVKSourceSearch(TAccountTokens &tokens) : FTokens(tokens) {}
    QString Label() const override { return QStringLiteral("[VK]"); }
    // Never searched while signed out (the switch alone defaults to on).
    bool Enabled(TDB *) const override;
    QList<TFoundSource> Search(const QString &query) override;

private:
    TAccountTokens &FTokens;
};

// Plugs the VK and cloud kinds into the player: their resolvers, the VK search (while VKAudiosSources
// is on) and the token check of the lookup.
void RegisterAccountSourceKinds(TAccountTokens &tokens);
