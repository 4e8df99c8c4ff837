#pragma once

#include "sync/FileList.h"
#include "sync/TagPrefetch.h"
#include "sync/SyncContext.h"
#include "sync/TrackImport.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class TSourceSynchState;
class TStatusReporter;

// The work of one local-files run: walks the chosen folders (or, with none chosen, the default
// places), reads the tags of every audio file that is not a source yet and hands it to the import, which
// takes it in at once by its tags. No web service is waited for: the artists are identified afterwards
// in the background. What is read is committed in small batches, and before any wait for a slow file.
// A file that was a source and is gone leaves the library (TTrackImport::RemoveFile) when the run has
// looked into the folder that held it, or into the nearest one above it that is still there; a folder
// that now lists nothing at all may be the mount point of a disk that is not there, and is left alone.
class TLocalFilesSync {
public:
    // reader: how tags are read (tests put a slow one in); empty: ReadFileTags.
    TLocalFilesSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status,
                    TTagPrefetch::TReader reader = {});
    // Without a panel (the folder watch's rescans): no status line, and stopped when stop says so.
    TLocalFilesSync(const TSyncContext &context, const QString &logName, std::function<bool()> stop,
                    TTagPrefetch::TReader reader = {});

    // The local-files step: the common frame of a source run around Run. False when the source was
    // busy or not due.
    static bool Step(const TSyncContext &context, TSourceSynchState &state, const QStringList &folders, bool forced);

    // Returns true when the run is not complete: some file could not be read now and is tried again on
    // the next pass. Raises when the library fails; what was imported before stays.
    bool Run(const QStringList &folders);
    // Recursive scan of one folder; returns at once when a stop was requested.
    void ScanFolder(const QString &path);
    // One more folder to leave out of this run (besides the system's own).
    void ExcludeFolder(const QString &path);

    // Files of the last run that were sources and are gone.
    int Gone() const { return FGone; }

private:
    bool Stopped() const;
    // Commits and shows the text when the panel is due a report.
    void Report(const QString &text);
    void ImportFile(const QString &path, const TFileTags &tags);
    // The known files below these folders that the run did not meet and that are gone.
    void RemoveGoneFiles(const QStringList &roots);
    bool IsGone(const QString &path, const QStringList &roots) const;

    TSyncContext FContext;
    TStatusReporter *FStatus = nullptr;
    QString FLogName;
    std::function<bool()> FStop;
    TTrackImport FImport;
    TFileMask FMask;
    TTagPrefetch FTags;
    QSet<QString> FExcluded; // lower case
    // Streams of every track source, read once per run: a file already imported costs no query. True
    // for a local file once the run has met it (and for every other kind of source).
    QHash<QString, bool> FKnown;
    // Folders the run listed that held something.
    QSet<QString> FListed;
    int FGone = 0;
    // While the default places are scanned, each mount point is scanned as its own root and not
    // again from the root it lies in.
    QSet<QString> FRoots;
    QString FCurrentRoot;
    int FSkipped = 0; // files that could not be read now
};
