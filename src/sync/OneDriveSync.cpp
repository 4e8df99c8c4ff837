/*
 * Walks OneDrive folders through their children listings and passes each audio file not yet known
 * to ImportFile, together with its download address. Step builds a short-lived sync inside
 * RunSourceStep for each run. WalkRoot and WalkChosen both start the recursive Walk, either at the
 * drive root or at a folder addressed by its path.
 */
#include "sync/OneDriveSync.h"

#include "services/AccountCalls.h"
#include "services/OneDriveAuth.h"
#include "support/UrlUtils.h"
#include "sync/SourceStep.h"

TOneDriveSync::TOneDriveSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status)
    : TCloudSync(context, state, status, 3)
{
}

bool TOneDriveSync::Step(const TSyncContext &context, TSourceSynchState &state, const QStringList &folders, bool forced)
{
    return RunSourceStep(state, forced, [&](TStatusReporter &status) {
        TOneDriveSync sync(context, state, status);
        return sync.Run(folders);
    });
}

void TOneDriveSync::WalkChosen(const QString &folder, const QString &)
{
    // A chosen folder is addressed by path in the "root:<encoded path>:" form, so no item id needs
    // to be looked up first.
    Walk(QStringLiteral("root:") + UrlEncode(folder) + u':');
}

void TOneDriveSync::Walk(const QString &ref)
{
    if (StopRequested())
        return;
    const TJsonArray children = OneDriveListing(FTokens, [&](const QString &access) {
        return TOneDriveResource(access).Resource(rmGET, QStringLiteral("/drive/") + ref + QStringLiteral("/children"));
    }, [this] { return StopRequested(); });
    for (qsizetype i = 0; i < children.Count(); ++i) {
        // Checking for a stop before each child, as well as before each listing, ends a deep
        // recursion soon after a stop is requested.
        if (StopRequested())
            return;
        const TJsonObject child = children.Obj(i);
        const QString name = child.Str(QStringLiteral("name"));
        if (!child.IsNull(QStringLiteral("folder"))) {
            const TJsonObject folder = child.Obj(QStringLiteral("folder"));
            // Folders with a childCount of zero, or with no childCount, are neither shown nor
            // listed, which saves one listing request for each empty folder.
            if (!folder.IsNull(QStringLiteral("childCount")) && folder.Int(QStringLiteral("childCount")) > 0) {
                ShowFolder(name);
                Walk(QStringLiteral("items/") + child.Str(QStringLiteral("id")));
            }
        } else if (IsAudioFile(name)) {
            ShowFile(name);
            const QString id = child.Str(QStringLiteral("id"));
            // A known id is skipped, and so is a file whose listing has no download address,
            // because ImportFile needs that address.
            if (Known(id) || child.IsNull(QStringLiteral("@content.downloadUrl")))
                continue;
            ImportFile(id, child.Str(QStringLiteral("@content.downloadUrl")));
        }
    }
}
