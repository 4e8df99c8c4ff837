#pragma once

#include "sync/FileList.h"
#include "sync/TagPrefetch.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct TSyncContext;

// The changes of the watched folders gathered for a short moment, in the order they happened, and
// their application to the library through the import in one go: moves and removals in their order,
// then the files written, whose tags are read ahead. A file created and renamed twice before the batch
// is applied is imported once, under its last name; a file written and deleted is never read.
class TLocalFilesChanges {
public:
    struct TResult {
        int Imported = 0;     // files imported, or whose tags changed
        int Moved = 0;        // sources that followed their file
        int Removed = 0;      // sources of files that are gone
        int Transactions = 0; // commits it took
    };

    bool IsEmpty() const { return FOperations.empty() && FWritten.isEmpty() && FCreated.isEmpty(); }

    // A file closed after writing, or an audio file that arrived with a new folder. Names that are no
    // audio are left out.
    void Written(const QString &path);
    // A new entry other than a folder. A file being written is taken once it is closed (Written); a
    // link or a second name of a file is never written here and is taken as it is.
    void Created(const QString &path);
    void Removed(const QString &path, bool folder);
    // The first half of a move.
    void MovedFrom(uint32_t cookie, const QString &path, bool folder);
    // The second half: returns the path it came from when the first half was seen (a move inside the
    // watched folders), else empty: it came from outside and counts as new (a file is Written; a
    // folder's files are given by the caller, who walks it).
    QString MovedTo(uint32_t cookie, const QString &path, bool folder);
    // Moves whose second half never came left the watched folders: they count as removed. Returns the
    // folders among them, whose watches end. Called once all events there are have been read.
    QStringList CloseMoves();

    // Applies the batch. reader: how tags are read (empty: ReadFileTags); stopped: ends the import of
    // what is left (the watch goes away). Raises when the library fails; what was written stays.
    TResult Apply(const TSyncContext &context, const TTagPrefetch::TReader &reader, const std::function<bool()> &stopped);

private:
    enum class TKind { Move, Remove, MoveOut };
    struct TOperation {
        TKind Kind;
        QString From; // the path of a removal
        QString To;
        bool Folder = false;
    };
    // The written files follow a move made after they were written, or leave with a removal.
    void RenameWritten(const QString &from, const QString &to, bool folder);
    void DropWritten(const QString &path, bool folder);
    void AddWritten(const QString &path);

    std::vector<TOperation> FOperations;
    QHash<uint32_t, size_t> FMovesOut; // cookie -> its MoveOut in FOperations
    // Files to import, in the order they came; a path no longer in FWrittenSet was dropped or renamed.
    QStringList FWritten;
    QSet<QString> FWrittenSet;
    QStringList FCreated;
    TFileMask FMask{AudioFileMask};
};
