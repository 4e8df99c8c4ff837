#pragma once

#include "sync/SyncContext.h"
#include "sync/TrackImport.h"

#include <QSet>
#include <QString>
#include <QStringList>

class TAccountTokens;
class TSourceSynchState;
class TStatusReporter;

// What the cloud drive steps share: the walk of the chosen folders (or the whole drive), the stop
// checks, the skipping of files already known as sources, the reading of a new file's tags over the
// network and its import.
class TCloudSync {
public:
    TCloudSync(const TSyncContext &context, TSourceSynchState &state, TStatusReporter &status, int sourceKind);
    virtual ~TCloudSync() = default;

    // Walks each chosen folder in order (ids: Google's identifier paths), or the whole drive when none
    // is chosen. Returns true when the run is not complete: a file whose reply refused it is tried
    // again on the next pass. Raises on failures that end the run.
    bool Run(const QStringList &folders, const QStringList &ids = {});

    // What the run cost (benchmarks and tests).
    qint64 BytesRead() const { return FBytesRead; }
    int FilesRead() const { return FFilesRead; }

    static bool IsAudioFile(const QString &name);

protected:
    // The whole drive when folder is empty.
    virtual void WalkRoot() = 0;
    virtual void WalkChosen(const QString &folder, const QString &id) = 0;

    bool StopRequested() const;
    void ShowFolder(const QString &name);
    void ShowFile(const QString &name);
    bool Known(const QString &stream) const { return FKnown.contains(stream); }
    // Reads the tags behind url and imports the file unless it is no media or has neither artist nor
    // title; a refused reply skips it until the next pass.
    void ImportFile(const QString &stream, const QString &url);

    TSyncContext FContext;
    TAccountTokens &FTokens;
    TSourceSynchState &FState;

private:
    TStatusReporter &FStatus;
    int FSourceKind;
    TTrackImport FImport;
    QSet<QString> FKnown;
    int FSkipped = 0;
    qint64 FBytesRead = 0;
    int FFilesRead = 0;
};
