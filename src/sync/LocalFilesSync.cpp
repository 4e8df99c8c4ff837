/*
 * Runs one scan of the local-files source. Run first loads every track source stream into FKnown,
 * then ScanFolder walks each folder depth first, marks the known files it meets as met, prefetches
 * tags for the rest and imports those that read. Folders that listed something go into FListed,
 * which RemoveGoneFiles and IsGone use afterwards to decide which unmet known files really
 * vanished. FImport batches its writes, and Report, slow tag reads and the end of Run flush it.
 */
#include "sync/LocalFilesSync.h"

#include "storage/DB.h"
#include "support/Log.h"
#include "sync/ScanPlaces.h"
#include "sync/SourceStep.h"
#include "sync/SourceSynchState.h"
#include "support/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

TLocalFilesSync::TLocalFilesSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status,
                                 TTagPrefetch::TReader reader)
    : TLocalFilesSync(context, state.LogName(), [&state] { return state.StopRequested(); }, std::move(reader))
{
    // Set after delegating, so only this constructor reports status; the other leaves FStatus null
    // and Report does nothing.
    FStatus = &status;
}

TLocalFilesSync::TLocalFilesSync(const TSyncContext &context, const QString &logName, std::function<bool()> stop,
                                 TTagPrefetch::TReader reader)
    : FContext(context), FLogName(logName), FStop(std::move(stop)), FImport(context, true), FMask(AudioFileMask),
      FTags(std::move(reader))
{
    for (const QString &folder : ExcludedScanFolders())
        ExcludeFolder(folder);
}

bool TLocalFilesSync::Stopped() const
{
    return FStop && FStop();
}

void TLocalFilesSync::Report(const QString &text)
{
    if (!FStatus || !FStatus->Due())
        return;
    FImport.Flush(); // the panel's thread may be waiting to write
    FStatus->Show(text);
}

void TLocalFilesSync::ExcludeFolder(const QString &path)
{
    // Normalised the way ScanFolder compares, so "/Media/" and "/media" are the same exclusion.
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
    FGone = 0;
    FKnown.clear();
    FListed.clear();
    TSqlQuery streams(FContext.DB->Connection(TDbRole::Sync), QStringLiteral("ST_SourceStreamKinds"),
                      QStringLiteral("SELECT stream, id_source_from <> 7 AS met FROM TrackSources"));
    streams.Exec();
    FKnown.reserve(streams.RowCount());
    for (const QVariantList &row : streams.Rows().Data) {
        // Duplicate streams are OR-ed: operator[] inserts false first, and any row with met true
        // keeps it true.
        bool &met = FKnown[row.at(0).toString()];
        met = met || row.at(1).toBool();
    }

    QStringList roots;
    if (!folders.isEmpty()) {
        for (const QString &folder : folders) {
            ScanFolder(folder);
            roots.append(WithoutTrailingSlash(folder));
        }
    } else {
        const TScanPlaces places = DefaultScanPlaces();
        for (const QString &folder : places.UserFolders)
            ScanFolder(folder);
        // Set while mount points are scanned, so a scan of "/" does not descend into "/media/disk"
        // and then scan it again as its own root.
        FRoots = QSet<QString>(places.MountPoints.begin(), places.MountPoints.end());
        for (const QString &root : places.MountPoints) {
            FCurrentRoot = root;
            ScanFolder(root);
        }
        FRoots.clear();
        FCurrentRoot.clear();
        // Whole disks come and go with their owners' plugs: only the user's own places are checked for
        // files that are gone.
        roots = places.UserFolders;
    }
    // A stopped run left folders unwalked, so unmet files could look gone; removal happens only
    // after a full walk.
    if (!Stopped())
        RemoveGoneFiles(roots);
    FImport.Flush();
    return FSkipped > 0;
}

bool TLocalFilesSync::IsGone(const QString &path, const QStringList &roots) const
{
    // An lstat error other than ENOENT or ENOTDIR (EACCES, say) counts as existing, so an
    // unreadable path is never taken for gone.
    const auto exists = [](const QString &name) {
        struct stat st;
        return ::lstat(EncodeFileName(name).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
    };
    QString folder = path;
    // Walks up from the file. For /m/a/x.mp3 where /m/a was deleted and /m was listed, /m/a is
    // neither listed nor present, the walk reaches /m, and the missing file is gone.
    for (;;) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        if (slash < 0)
            return false;
        folder = slash == 0 ? QStringLiteral("/") : folder.left(slash);
        if (FListed.contains(folder))
            return !exists(path);
        // There, but not looked into (left out, unreadable, or empty as an unmounted disk's mount point).
        if (exists(folder) || roots.contains(folder) || folder == u"/")
            return false;
    }
}

void TLocalFilesSync::RemoveGoneFiles(const QStringList &roots)
{
    QStringList gone;
    for (auto it = FKnown.cbegin(); it != FKnown.cend(); ++it) {
        if (it.value())
            continue;
        const QString &path = it.key();
        const bool below = std::any_of(roots.begin(), roots.end(), [&](const QString &root) {
            // Root "/" already ends in a slash; other roots get one, so "/music" does not match
            // "/music2/x".
            return path.startsWith(root == u"/" ? root : root + u'/');
        });
        if (below && IsGone(path, roots))
            gone.append(path);
    }
    for (const QString &path : gone) {
        FGone += FImport.RemoveFile(path, false) > 0 ? 1 : 0;
        FImport.FlushIfDue();
    }
    if (FGone > 0)
        WriteLog(FLogName + QStringLiteral(": %1 files gone").arg(FGone));
}

void TLocalFilesSync::ScanFolder(const QString &path)
{
    if (Stopped())
        return;
    const QString folder = WithoutTrailingSlash(path);
    if (FExcluded.contains(folder.toLower()))
        return;
    // While the default places are scanned, another mount point met inside the current root is
    // skipped; it is scanned when its own turn comes.
    if (!FRoots.isEmpty() && folder != FCurrentRoot && FRoots.contains(folder))
        return;
    QStringList subfolders;
    QStringList files;
    if (!ListFolder(folder, FMask, subfolders, files))
        return; // no access: skipped with everything below it
    // Only folders that listed something are recorded; IsGone trusts a file's absence only below
    // one of these.
    if (!subfolders.isEmpty() || !files.isEmpty())
        FListed.insert(folder);
    const QString base = folder == u"/" ? folder : folder + u'/';
    for (const QString &name : subfolders) {
        Report(QStringLiteral("Поиск в папке: ") + name);
        ScanFolder(base + name);
    }
    // Stopped below: the folders on the way back up keep their files for the next run.
    if (Stopped())
        return;
    // Files already imported cost a look-up in the set and no tag reading.
    QStringList paths;
    QStringList unknown;
    // Unknown paths are collected so the whole folder's tags can be queued for prefetch before the
    // loop below asks for them, in the order Next is then called.
    for (const QString &name : files) {
        paths.append(base + name);
        const auto known = FKnown.find(paths.last());
        if (known == FKnown.end())
            unknown.append(paths.last());
        else
            known.value() = true;
    }
    FTags.Queue(unknown);
    for (int i = 0; i < files.size(); ++i) {
        Report(QStringLiteral("Обработка: ") + files.at(i));
        // A file known before the loop is skipped, and each unknown one takes exactly one Next, so
        // the results match the queued order.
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
            WriteLog(FLogName + QStringLiteral(" skip ") + paths.at(i) + QStringLiteral(": ") + problem);
            break;
        case TTagRead::Unreadable:
            // Counted so that Run returns true and the pass is reported as incomplete.
            ++FSkipped;
            WriteLog(FLogName + QStringLiteral(" skip ") + paths.at(i) + QStringLiteral(": ") + problem
                     + QStringLiteral("; tried again on the next pass"));
            break;
        }
    }
}

void TLocalFilesSync::ImportFile(const QString &path, const TFileTags &tags)
{
    // Without artist and title nothing is imported and FKnown is not touched.
    if (tags.Artist.isEmpty() && tags.Title.isEmpty())
        return; // looked at again on the next run
    FImport.ImportTrack(ImportItemOfTags(tags, path, 7));
    FKnown.insert(path, true);
    FImport.FlushIfDue();
}
