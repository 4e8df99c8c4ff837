/*
 * Collects the watched folders' events into ordered move and removal operations, written files
 * kept both in order (FWritten) and as a set (FWrittenSet), and created entries. The two halves of
 * a move are paired by cookie through FMovesOut; halves left unpaired become removals in
 * CloseMoves. Moves and removals update the written set, so each file is read at most once, under
 * its last name. Apply replays the operations through TTrackImport, adds created links and files
 * with several names, reads the tags of the written files still in the set, imports them, and then
 * clears the batch.
 */
#include "sync/LocalFilesChanges.h"

#include "support/FileNames.h"
#include "support/Log.h"
#include "sync/TrackImport.h"

#include <sys/stat.h>

namespace {

QString NameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// True only for paths strictly inside folder: "/a/b" is below "/a", while "/ab" and "/a" itself
// are not.
bool Below(const QString &path, const QString &folder)
{
    return path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == u'/';
}

} // namespace

void TLocalFilesChanges::AddWritten(const QString &path)
{
    // A path already pending is not appended again, so it keeps its first place in FWritten.
    if (!FMask.Matches(NameOf(path)) || FWrittenSet.contains(path))
        return;
    FWrittenSet.insert(path);
    FWritten.append(path);
}

void TLocalFilesChanges::Written(const QString &path)
{
    AddWritten(path);
}

void TLocalFilesChanges::Created(const QString &path)
{
    if (FMask.Matches(NameOf(path)))
        FCreated.append(path);
}

void TLocalFilesChanges::DropWritten(const QString &path, bool folder)
{
    if (!folder) {
        FWrittenSet.remove(path);
        return;
    }
    // A folder's removal drops every pending file below it. FWritten keeps the stale entries, and
    // Apply skips them because they are no longer in the set.
    for (auto it = FWrittenSet.begin(); it != FWrittenSet.end();)
        it = Below(*it, path) ? FWrittenSet.erase(it) : std::next(it);
}

void TLocalFilesChanges::RenameWritten(const QString &from, const QString &to, bool folder)
{
    QStringList renamed;
    if (!folder) {
        if (FWrittenSet.remove(from))
            renamed.append(to);
    } else {
        for (auto it = FWrittenSet.begin(); it != FWrittenSet.end();) {
            if (Below(*it, from)) {
                // Keeps the part after the old folder: moving "/a" to "/b" turns "/a/x.mp3" into
                // "/b/x.mp3", which is queued at the end of FWritten.
                renamed.append(to + it->mid(from.size()));
                it = FWrittenSet.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Under the new name it may be no audio file any more (renamed to "x.mp3.part"): then nothing to read.
    for (const QString &path : renamed)
        AddWritten(path);
}

void TLocalFilesChanges::Removed(const QString &path, bool folder)
{
    FOperations.push_back({TKind::Remove, path, {}, folder});
    DropWritten(path, folder);
}

void TLocalFilesChanges::MovedFrom(uint32_t cookie, const QString &path, bool folder)
{
    // Remembers where the MoveOut sits, so that MovedTo can turn it into a Move in place, keeping
    // its order among the operations.
    FMovesOut.insert(cookie, FOperations.size());
    FOperations.push_back({TKind::MoveOut, path, {}, folder});
}

QString TLocalFilesChanges::MovedTo(uint32_t cookie, const QString &path, bool folder)
{
    const auto out = FMovesOut.constFind(cookie);
    if (out == FMovesOut.constEnd()) {
        // A folder arriving from outside only returns empty; its files come from the caller's
        // walk.
        if (!folder)
            Written(path);
        return {};
    }
    TOperation &move = FOperations[*out];
    FMovesOut.erase(out);
    move.Kind = TKind::Move;
    move.To = path;
    RenameWritten(move.From, path, folder);
    return move.From;
}

QStringList TLocalFilesChanges::CloseMoves()
{
    QStringList folders;
    for (const size_t index : std::as_const(FMovesOut)) {
        TOperation &move = FOperations[index];
        // An unpaired move becomes a removal in its original place in the order, and any files
        // pending below it are dropped.
        move.Kind = TKind::Remove;
        DropWritten(move.From, move.Folder);
        if (move.Folder)
            folders.append(move.From);
    }
    FMovesOut.clear();
    return folders;
}

TLocalFilesChanges::TResult TLocalFilesChanges::Apply(const TSyncContext &context, const TTagPrefetch::TReader &reader,
                                                      const std::function<bool()> &stopped)
{
    TResult result;
    TTrackImport import(context, true);
    for (const TOperation &operation : FOperations) {
        if (operation.Kind == TKind::Move) {
            const int moved = import.MoveFile(operation.From, operation.To, operation.Folder);
            result.Moved += moved;
            // AddWritten applies the mask again, so a target name that is no audio is not read.
            if (moved == 0 && !operation.Folder)
                AddWritten(operation.To); // it was no source: a file saved under another name first
        } else {
            result.Removed += import.RemoveFile(operation.From, operation.Folder);
        }
        import.FlushIfDue();
    }
    // A link, or a second name of a file, is never closed after writing here.
    for (const QString &path : std::as_const(FCreated)) {
        struct stat st;
        // lstat looks at the entry itself, so a link is seen as a link rather than its target. A
        // failing lstat, for an entry already gone, leaves the path out.
        if (::lstat(EncodeFileName(path).constData(), &st) == 0 && (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)))
            AddWritten(path);
    }

    QStringList files;
    for (const QString &path : std::as_const(FWritten)) {
        // Only paths still in the set are read. Taking each one out of the set as it is read also
        // drops a path that was added twice after a removal in between.
        if (FWrittenSet.remove(path))
            files.append(path);
    }
    TTagPrefetch tags(reader);
    tags.Queue(files);
    for (const QString &path : std::as_const(files)) {
        if (stopped && stopped())
            break;
        TFileTags read;
        QString problem;
        // A slow file is waited for with everything before it committed.
        switch (tags.Next(read, &problem, 5, [&import] { import.Flush(); })) {
        case TTagRead::Read:
            // A file whose tags carry neither artist nor title is skipped.
            if (!(read.Artist.isEmpty() && read.Title.isEmpty()) && import.ImportChangedFile(ImportItemOfTags(read, path, 7)))
                ++result.Imported;
            break;
        case TTagRead::NotAudio:
        case TTagRead::Unreadable:
            // Gone again, a pipe or a device, or no audio: the scheduled run looks at it again.
            if (!problem.isEmpty())
                WriteLog(QStringLiteral("LocalFiles watch skip ") + path + QStringLiteral(": ") + problem);
            break;
        }
        import.FlushIfDue();
    }
    import.Flush();
    result.Transactions = import.Transactions();
    // Reached only when nothing was thrown. A stop breaks the read loop but still clears the
    // lists, so files not yet read are dropped from this batch.
    FOperations.clear();
    FWritten.clear();
    FWrittenSet.clear();
    FCreated.clear();
    return result;
}
