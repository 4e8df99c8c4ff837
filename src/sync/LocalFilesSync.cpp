#include "sync/LocalFilesSync.h"

#include "storage/DB.h"
#include "support/Log.h"
#include "sync/ScanPlaces.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"

TLocalFilesSync::TLocalFilesSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status,
                                 TTagPrefetch::TReader reader)
    : FContext(context), FState(state), FStatus(status), FImport(context, true), FMask(AudioFileMask), FTags(std::move(reader))
{
    for (const QString &folder : ExcludedScanFolders())
        ExcludeFolder(folder);
}

void TLocalFilesSync::ExcludeFolder(const QString &path)
{
    FExcluded.insert(WithoutTrailingSlash(path).toLower());
}

bool TLocalFilesSync::Step(const TSyncContext &context, TSourceSynchState &state, const QStringList &folders, bool forced)
{
    return RunSourceStep(
        state, forced,
        [&](TStatusReporter &status) {
            TLocalFilesSync sync(context, state, status);
            return sync.Run(folders);
        },
        TStepErrorText::WithMessage);
}

bool TLocalFilesSync::Run(const QStringList &folders)
{
    FSkipped = 0;
    FKnown.clear();
    TSqlQuery streams(FContext.DB->Connection(TDbRole::Sync), QStringLiteral("ST_SourceStreams"),
                      QStringLiteral("SELECT stream FROM TrackSources"));
    streams.Exec();
    FKnown.reserve(streams.RowCount());
    for (const QVariantList &row : streams.Rows().Data)
        FKnown.insert(row.first().toString());

    if (!folders.isEmpty()) {
        for (const QString &folder : folders)
            ScanFolder(folder);
    } else {
        const TScanPlaces places = DefaultScanPlaces();
        for (const QString &folder : places.UserFolders)
            ScanFolder(folder);
        FRoots = QSet<QString>(places.MountPoints.begin(), places.MountPoints.end());
        for (const QString &root : places.MountPoints) {
            FCurrentRoot = root;
            ScanFolder(root);
        }
        FRoots.clear();
        FCurrentRoot.clear();
    }
    FImport.Flush();
    return FSkipped > 0;
}

void TLocalFilesSync::ScanFolder(const QString &path)
{
    if (FState.StopRequested())
        return;
    const QString folder = WithoutTrailingSlash(path);
    if (FExcluded.contains(folder.toLower()))
        return;
    if (!FRoots.isEmpty() && folder != FCurrentRoot && FRoots.contains(folder))
        return;
    QStringList subfolders;
    QStringList files;
    if (!ListFolder(folder, FMask, subfolders, files))
        return; // no access: skipped with everything below it
    const QString base = folder == u"/" ? folder : folder + u'/';
    for (const QString &name : subfolders) {
        if (FStatus.Due()) {
            FImport.Flush(); // the panel's thread may be waiting to write
            FStatus.Show(QStringLiteral("Поиск в папке: ") + name);
        }
        ScanFolder(base + name);
    }
    // Stopped below: the folders on the way back up keep their files for the next run.
    if (FState.StopRequested())
        return;
    // Files already imported cost a look-up in the set and no tag reading.
    QStringList paths;
    QStringList unknown;
    for (const QString &name : files) {
        paths.append(base + name);
        if (!FKnown.contains(paths.last()))
            unknown.append(paths.last());
    }
    FTags.Queue(unknown);
    for (int i = 0; i < files.size(); ++i) {
        if (FStatus.Due()) {
            FImport.Flush();
            FStatus.Show(QStringLiteral("Обработка: ") + files.at(i));
        }
        if (FKnown.contains(paths.at(i)))
            continue;
        TFileTags tags;
        QString problem;
        // A file that takes long to read is waited for with everything read so far committed.
        switch (FTags.Next(tags, &problem, 5, [this] { FImport.Flush(); })) {
        case TTagRead::Read:
            ImportFile(paths.at(i), tags);
            break;
        case TTagRead::NotAudio:
            WriteLog(FState.LogName() + QStringLiteral(" skip ") + paths.at(i) + QStringLiteral(": ") + problem);
            break;
        case TTagRead::Unreadable:
            ++FSkipped;
            WriteLog(FState.LogName() + QStringLiteral(" skip ") + paths.at(i) + QStringLiteral(": ") + problem
                     + QStringLiteral("; tried again on the next pass"));
            break;
        }
    }
}

void TLocalFilesSync::ImportFile(const QString &path, const TFileTags &tags)
{
    if (tags.Artist.isEmpty() && tags.Title.isEmpty())
        return; // looked at again on the next run
    TImportItem item;
    item.Artist = tags.Artist;
    item.Title = tags.Title;
    item.Album = tags.Album;
    item.Number = tags.TrackPosition;
    item.Date = tags.RecordedDate;
    item.Time = static_cast<int>(tags.DurationMs / 1000);
    item.Stream = path;
    item.SourceKind = 7;
    FImport.ImportTrack(item);
    FKnown.insert(path);
    FImport.FlushIfDue();
}
