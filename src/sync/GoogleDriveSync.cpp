/*
 * Runs the Google Drive step for source kind 4 through RunSourceStep. WalkChosen reduces a chosen
 * folder's identifier path to its last identifier. Walk lists the items whose parent is that
 * identifier and recurses into subfolders by their own identifier. It imports each audio file not
 * yet known, keyed by file id, from its download address with the current access token appended.
 */
#include "sync/GoogleDriveSync.h"

#include "services/AccountCalls.h"
#include "services/AccountTokens.h"
#include "services/GoogleAuth.h"
#include "sync/SourceStep.h"

TGoogleDriveSync::TGoogleDriveSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status)
    : TCloudSync(context, state, status, 4)
{
}

bool TGoogleDriveSync::Step(const TSyncContext &context, TSourceSynchState &state, const QStringList &folders,
                            const QStringList &ids, bool forced)
{
    return RunSourceStep(state, forced, [&](TStatusReporter &status) {
        TGoogleDriveSync sync(context, state, status);
        return sync.Run(folders, ids);
    });
}

void TGoogleDriveSync::WalkChosen(const QString &, const QString &id)
{
    // The last non-empty segment is taken: "root\abc\def" gives "def", and a trailing backslash is
    // ignored. An empty identifier path walks the whole drive from "root".
    const QString last = id.section(u'\\', -1, -1, QString::SectionSkipEmpty);
    Walk(last.isEmpty() ? QStringLiteral("root") : last);
}

void TGoogleDriveSync::Walk(const QString &folderId)
{
    if (StopRequested())
        return;
    // The stop check is also handed to the listing call, besides being checked here before each
    // item.
    const TJsonArray items = GoogleDriveListing(FTokens, TGoogleDrive::InParents(folderId), [this] { return StopRequested(); });
    for (qsizetype i = 0; i < items.Count(); ++i) {
        if (StopRequested())
            return;
        const TJsonObject item = items.Obj(i);
        // Only items flagged as explicitly trashed are skipped; a missing flag means the item is
        // kept.
        if (!item.IsNull(QStringLiteral("explicitlyTrashed")) && item.Bool(QStringLiteral("explicitlyTrashed")))
            continue;
        const QString title = item.Str(QStringLiteral("title"));
        // A folder is recognised only by its mime type; it is shown by title but walked by id.
        if (!item.IsNull(QStringLiteral("mimeType")) && item.Str(QStringLiteral("mimeType")) == QLatin1String(TGoogleDrive::FolderMimeType)) {
            ShowFolder(title);
            Walk(item.Str(QStringLiteral("id")));
        } else if (IsAudioFile(title)) {
            ShowFile(title);
            const QString id = item.Str(QStringLiteral("id"));
            // An item without a downloadUrl cannot be fetched, so it is skipped, as is a file id
            // already known.
            if (Known(id) || item.IsNull(QStringLiteral("downloadUrl")))
                continue;
            // The access token is added to the address as a query parameter, so the import can
            // download the file with the address alone.
            ImportFile(id, item.Str(QStringLiteral("downloadUrl")) + QStringLiteral("&access_token=") + FTokens.Access(TAccount::Google));
        }
    }
}
