/*
 * Runs the DropBox step for source kind 5 through RunSourceStep. Walk lists a folder's metadata
 * and recurses depth-first into subfolders. For each audio file whose path is not yet known, it
 * asks DropBox for a media link and imports the file with its path as the source key. The stop
 * request is checked before each folder and before each entry.
 */
#include "sync/DropBoxSync.h"

#include "services/AccountCalls.h"
#include "services/DropBoxAuth.h"
#include "sync/SourceStep.h"

TDropBoxSync::TDropBoxSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status)
    : TCloudSync(context, state, status, 5)
{
}

bool TDropBoxSync::Step(const TSyncContext &context, TSourceSynchState &state, const QStringList &folders, bool forced)
{
    // A fresh TDropBoxSync is built for this one step, using the status reporter that
    // RunSourceStep hands in.
    return RunSourceStep(state, forced, [&](TStatusReporter &status) {
        TDropBoxSync sync(context, state, status);
        return sync.Run(folders);
    });
}

void TDropBoxSync::Walk(const QString &path)
{
    if (StopRequested())
        return;
    const TJsonObject reply = DropBoxCall(FTokens, [&](const QString &access) {
        return TDropBoxFilesAndMetadata(access).Metadata(path);
    });
    // When the reply's contents is null, this path has nothing to walk and the recursion ends
    // here.
    if (reply.IsNull(QStringLiteral("contents")))
        return;
    const TJsonArray contents = reply.Arr(QStringLiteral("contents"));
    for (qsizetype i = 0; i < contents.Count(); ++i) {
        if (StopRequested())
            return;
        const TJsonObject entry = contents.Obj(i);
        const QString entryPath = entry.Str(QStringLiteral("path"));
        // The shown name is the last segment of the path, so "/Music/a.mp3" gives "a.mp3".
        const QString name = entryPath.section(u'/', -1);
        // An entry whose is_dir is null is treated as a file.
        if (!entry.IsNull(QStringLiteral("is_dir")) && entry.Bool(QStringLiteral("is_dir"))) {
            ShowFolder(name);
            Walk(entryPath);
        } else if (IsAudioFile(name)) {
            ShowFile(name);
            // A known path is skipped before the media request, so an unchanged file costs no
            // second call.
            if (Known(entryPath))
                continue;
            const TJsonObject media = DropBoxCall(FTokens, [&](const QString &access) {
                return TDropBoxFilesAndMetadata(access).Media(entryPath);
            });
            // The path is the source's key; the media reply's url is the address the import
            // downloads from.
            ImportFile(entryPath, media.Str(QStringLiteral("url")));
        }
    }
}
