/*
 * Turns VK and cloud sources into playable addresses on background jobs, and plugs these kinds
 * into the source registry. The base constructor starts a TBackgroundJob that calls a subclass's
 * static Resolve with the shared tokens and the stored id; a thrown exception's message takes the
 * place of the address, and either string goes back through the job token's Deliver. Each subclass
 * supplies only the Resolve for its service. RegisterAccountSourceKinds binds a factory for each
 * kind, a sign-in check for the lookup, and a fresh VK search.
 */
#include "player/AccountAudioStream.h"

#include "services/AccountCalls.h"
#include "services/DropBoxAuth.h"
#include "services/GoogleAuth.h"
#include "services/OneDriveAuth.h"
#include "services/VKAudio.h"
#include "support/BackgroundJob.h"

TAccountAudioStream::TAccountAudioStream(TAccountTokens &tokens, QString audio, TOnResult onResult, TResolve resolve)
    : FTokens(tokens), FAudio(std::move(audio)), FOnResult(std::move(onResult))
{
    // resolve is a plain function pointer handed in by the subclass, so starting from the base
    // constructor needs no virtual call on a half-built object.
    Start(resolve);
}

TAccountAudioStream::~TAccountAudioStream()
{
    if (FJob)
        FJob->Stop();
}

void TAccountAudioStream::Start(TResolve resolve)
{
    // The worker holds what it needs by value: this object may be gone before it ends.
    TOnResult onResult = FOnResult;
    const QString audio = FAudio;
    // Only the address of the tokens object goes to the worker, so that object must outlive the
    // job; the resolver's own fields are copied.
    TAccountTokens *tokens = &FTokens;
    FJob = std::make_unique<TBackgroundJob>([resolve, tokens, audio, onResult](TJobToken &token) {
        QString result;
        try {
            result = resolve(*tokens, audio);
        } catch (const std::exception &e) {
            // An EError gives its own Message; any other std::exception gives what() read as
            // UTF-8.
            result = dynamic_cast<const EError *>(&e) ? static_cast<const EError &>(e).Message() : QString::fromUtf8(e.what());
        }
        // Success and failure alike end in one string, handed to the copied onResult through
        // Deliver rather than called from the worker.
        token.Deliver([&] { onResult(result); });
    });
}

TVKAudioStream::TVKAudioStream(TAccountTokens &tokens, const QString &audio, TOnResult onResult)
    : TAccountAudioStream(tokens, audio, std::move(onResult), &TVKAudioStream::Resolve)
{
}

QString TVKAudioStream::Resolve(TAccountTokens &tokens, const QString &audio)
{
    const TJsonObject reply = VKCall(tokens, [&](const QString &access) { return TVKAudio(access).GetById(audio); });
    const TJsonArray response = reply.Arr(QStringLiteral("response"));
    // A missing track is returned as an error text, not thrown.
    if (response.Count() == 0)
        return QStringLiteral("VK audio not found");
    // The first entry's "url" is the address.
    return response.Obj(0).Str(QStringLiteral("url"));
}

TOneDriveAudioStream::TOneDriveAudioStream(TAccountTokens &tokens, const QString &audio, TOnResult onResult)
    : TAccountAudioStream(tokens, audio, std::move(onResult), &TOneDriveAudioStream::Resolve)
{
}

QString TOneDriveAudioStream::Resolve(TAccountTokens &tokens, const QString &audio)
{
    // The "itemNotFound" code is passed to OneDriveCall along with the request.
    return OneDriveCall(tokens, QStringLiteral("itemNotFound"), [&](const QString &access) {
               return TOneDriveResource(access).Item(audio);
           }).Str(QStringLiteral("@content.downloadUrl"));
}

TGoogleDriveAudioStream::TGoogleDriveAudioStream(TAccountTokens &tokens, const QString &audio, TOnResult onResult)
    : TAccountAudioStream(tokens, audio, std::move(onResult), &TGoogleDriveAudioStream::Resolve)
{
}

QString TGoogleDriveAudioStream::Resolve(TAccountTokens &tokens, const QString &audio)
{
    QString used;
    // used keeps the access token of the call's last attempt, so the address carries the token
    // that fetched the file.
    const TJsonObject file = GoogleDriveCall(tokens, [&](const QString &access) {
        used = access;
        return TGoogleDrive(access).FilesGet(audio);
    });
    // For example, a downloadUrl "...?id=x" and token T give "...?id=x&access_token=T".
    return file.Str(QStringLiteral("downloadUrl")) + QStringLiteral("&access_token=") + used;
}

TDropBoxAudioStream::TDropBoxAudioStream(TAccountTokens &tokens, const QString &audio, TOnResult onResult)
    : TAccountAudioStream(tokens, audio, std::move(onResult), &TDropBoxAudioStream::Resolve)
{
}

QString TDropBoxAudioStream::Resolve(TAccountTokens &tokens, const QString &audio)
{
    return DropBoxCall(tokens, [&](const QString &access) { return TDropBoxFilesAndMetadata(access).Media(audio); })
        .Str(QStringLiteral("url"));
}

bool TVKSourceSearch::Enabled(TDB *) const
{
    // VK search runs only while the VK account is signed in.
    return FTokens.SignedIn(TAccount::VK);
}

QList<TFoundSource> TVKSourceSearch::Search(const QString &query)
{
    const TJsonObject reply = VKCall(FTokens, [&](const QString &access) {
        return TVKAudio(access).Search(query, false, false, false, vkasPopularity, false, 0, 10);
    });
    QList<TFoundSource> found;
    const TJsonArray items = reply.Obj(QStringLiteral("response")).Arr(QStringLiteral("items"));
    for (qsizetype i = 0; i < items.Count(); ++i) {
        const TJsonObject audio = items.Obj(i);
        // Entries with a null or empty url are skipped, since they cannot be played.
        if (audio.IsNull(QStringLiteral("url")) || audio.Str(QStringLiteral("url")).isEmpty())
            continue;
        const QString name = audio.Str(QStringLiteral("artist")) + QStringLiteral(" - ") + audio.Str(QStringLiteral("title"));
        // The stream takes the "<owner_id>_<id>" form that TVKAudioStream resolves: owner -5 and
        // id 42 give "-5_42".
        const QString stream = QString::number(audio.Int(QStringLiteral("owner_id"))) + u'_' + QString::number(audio.Int(QStringLiteral("id")));
        found << TFoundSource{name, TSourceItem{name, stVK, stream, {}}, {}};
    }
    return found;
}

void RegisterAccountSourceKinds(TAccountTokens &tokens)
{
    TSourceKinds &kinds = TSourceKinds::Instance();
    // Each factory captures tokens by reference, so the tokens object must outlive the registry's
    // use of it.
    kinds.SetResolver(stVK, [&tokens](const TSourceItem &source, std::function<void(const QString &)> onResult) {
        return std::unique_ptr<TStreamResolver>(new TVKAudioStream(tokens, source.Stream, std::move(onResult)));
    });
    kinds.SetResolver(stOneDrive, [&tokens](const TSourceItem &source, std::function<void(const QString &)> onResult) {
        return std::unique_ptr<TStreamResolver>(new TOneDriveAudioStream(tokens, source.Stream, std::move(onResult)));
    });
    kinds.SetResolver(stGoogleDrive, [&tokens](const TSourceItem &source, std::function<void(const QString &)> onResult) {
        return std::unique_ptr<TStreamResolver>(new TGoogleDriveAudioStream(tokens, source.Stream, std::move(onResult)));
    });
    kinds.SetResolver(stDropBox, [&tokens](const TSourceItem &source, std::function<void(const QString &)> onResult) {
        return std::unique_ptr<TStreamResolver>(new TDropBoxAudioStream(tokens, source.Stream, std::move(onResult)));
    });
    kinds.SetTokenCheck([&tokens](TDB *, TSourceType type) {
        switch (type) {
        case stVK:
            return tokens.SignedIn(TAccount::VK);
        case stOneDrive:
            return tokens.SignedIn(TAccount::OneDrive);
        case stGoogleDrive:
            return tokens.SignedIn(TAccount::Google);
        case stDropBox:
            return tokens.SignedIn(TAccount::DropBox);
        default:
            // Kinds tied to no account pass the check.
            return true;
        }
    });
    // Clearing first keeps a repeated registration from adding a second VK search.
    kinds.ResetSearches();
    kinds.AddVKSearch(std::make_shared<TVKSourceSearch>(tokens));
}
