/*
 * Base of the cloud-drive steps. Run loads every known stream once, then lets the subclass walk
 * the root or each chosen folder. The subclass calls ImportFile for the files Known does not list.
 * ImportFile reads tags over the network, counts bytes and files, and imports through one
 * TTrackImport that Run flushes once at the end.
 */
#include "sync/CloudSync.h"

#include "services/AccountTokens.h"
#include "storage/DB.h"
#include "support/Errors.h"
#include "support/Log.h"
#include "sync/FileList.h"
#include "sync/RemoteTagReader.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"

namespace {

TAccountTokens &TokensOf(const TSyncContext &context)
{
    // Construction raises here, so a TCloudSync never exists without tokens to bind FTokens to.
    if (!context.Tokens)
        throw EError(QStringLiteral("Not signed in"));
    return *context.Tokens;
}

} // namespace

TCloudSync::TCloudSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status, int sourceKind)
    : FContext(context), FTokens(TokensOf(context)), FState(state), FStatus(status), FSourceKind(sourceKind),
      FImport(context)
{
}

bool TCloudSync::IsAudioFile(const QString &name)
{
    static const TFileMask mask(AudioFileMask);
    return mask.Matches(name);
}

bool TCloudSync::Run(const QStringList &folders, const QStringList &ids)
{
    FSkipped = 0;
    // Every known stream at once: a file already imported costs neither a query nor a download.
    FKnown.clear();
    TSqlQuery streams(FContext.DB->Connection(TDbRole::Sync), QStringLiteral("ST_SourceStreams"),
                      QStringLiteral("SELECT stream FROM TrackSources"));
    streams.Exec();
    for (const QVariantList &row : streams.Rows().Data)
        FKnown.insert(row.first().toString());

    if (folders.isEmpty()) {
        WalkRoot();
    } else {
        // A folder without a matching id gets an empty one: two folders and one id give the second
        // folder "".
        for (int i = 0; i < folders.size() && !StopRequested(); ++i)
            WalkChosen(folders.at(i), i < ids.size() ? ids.at(i) : QString());
    }
    FImport.Flush();
    return FSkipped > 0;
}

bool TCloudSync::StopRequested() const
{
    return FState.StopRequested();
}

void TCloudSync::ShowFolder(const QString &name)
{
    FStatus.Show(QStringLiteral("Поиск в папке: ") + name);
}

void TCloudSync::ShowFile(const QString &name)
{
    FStatus.Show(QStringLiteral("Обработка: ") + name);
}

void TCloudSync::ImportFile(const QString &stream, const QString &url)
{
    const TRemoteTags tags = TRemoteTagReader::Read(url);
    FBytesRead += tags.BytesRead;
    ++FFilesRead;
    // A refused reply counts as skipped, which makes Run return true, and the stream is not added
    // to FKnown.
    if (!tags.Opened && tags.RefusedStatus != 0) {
        ++FSkipped;
        WriteLog(FState.LogName() + QStringLiteral(" skip ") + stream + QStringLiteral(": HTTP ") + QString::number(tags.RefusedStatus)
                 + QStringLiteral("; tried again on the next pass"));
        return;
    }
    if (!tags.Opened || (tags.Artist.isEmpty() && tags.Title.isEmpty()))
        return;
    FImport.ImportTrack(ImportItemOfTags(tags, stream, FSourceKind));
    // Added so that a later file with the same stream in this run is seen as known.
    FKnown.insert(stream);
}
