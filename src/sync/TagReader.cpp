/*
 * Reads one file's artist, title, album, track position, recording date and duration through
 * TagLib. ReadFileTags opens the file without blocking, uses fstat to check it is a regular file,
 * and gives TagLib a TBoundedFileStream over the descriptor. The stream reads with pread and gives
 * no more data once its time budget is spent. After parsing, the stream's failure and spent flags
 * decide between Unreadable and NotAudio. RecordedDate and TrackPosition read the raw frames of
 * MPEG and FLAC files and use the property map for others, with TagLib's numeric year and track as
 * the fallback.
 */
#include "sync/TagReader.h"

#include "support/FileNames.h"

#include <QElapsedTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fileref.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tag.h>
#include <tpropertymap.h>
#include <sys/stat.h>
#include <tiostream.h>
#include <unistd.h>
#include <xiphcomment.h>

namespace {

// A file opened by the scan, read by TagLib within a time budget: once it is spent every read gives
// nothing, which TagLib takes as the end of the file, so no file holds the reader for long.
class TBoundedFileStream : public TagLib::IOStream {
public:
    TBoundedFileStream(int fd, const QByteArray &name, long size, int budgetMs) : FFd(fd), FName(name), FSize(size), FBudgetMs(budgetMs)
    {
        // The budget counts from the stream's creation, so it covers the whole parse, not each
        // read.
        FStarted.start();
    }

    TagLib::FileName name() const override { return FName.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        // A failed stream, a position at or past the end, or a zero length gives an empty block.
        if (FFailed || FPosition >= FSize || length == 0)
            return TagLib::ByteVector();
        if (FStarted.elapsed() > FBudgetMs) {
            FSpent = true;
            return TagLib::ByteVector();
        }
        // Clamped to the bytes left: a request for 4096 bytes at 100 bytes before the end reads
        // 100.
        length = std::min<unsigned long>(length, static_cast<unsigned long>(FSize - FPosition));
        TagLib::ByteVector data(static_cast<unsigned int>(length), 0);
        unsigned long done = 0;
        while (done < length) {
            // pread reads at the stream's own position without moving the descriptor's offset;
            // short reads are continued and EINTR retried.
            const ssize_t n = ::pread(FFd, data.data() + done, length - done, FPosition + static_cast<long>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                FFailed = true;
                FError = errno;
                break;
            }
            // An early end, as when the file has shrunk since fstat, gives a shorter block.
            if (n == 0)
                break;
            done += static_cast<unsigned long>(n);
        }
        data.resize(static_cast<unsigned int>(done));
        FPosition += static_cast<long>(done);
        return data;
    }
    // Writes are ignored: the stream is read-only.
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    // The descriptor belongs to ReadFileTags, which closes it; the stream never closes it itself.
    bool isOpen() const override { return true; }
    void seek(long offset, Position p) override
    {
        const long base = p == Beginning ? 0 : p == Current ? FPosition : FSize;
        // A negative result is clamped to 0; a position past the end is allowed and then reads
        // give nothing.
        FPosition = std::max(0L, base + offset);
    }
    long tell() const override { return FPosition; }
    long length() override { return FSize; }
    void truncate(long) override {}

    bool Failed() const { return FFailed; }
    int Error() const { return FError; }
    bool Spent() const { return FSpent; }

private:
    int FFd;
    QByteArray FName;
    long FSize;
    int FBudgetMs;
    long FPosition = 0;
    bool FFailed = false;
    int FError = 0;
    bool FSpent = false;
    QElapsedTimer FStarted;
};

QString Text(const TagLib::String &text)
{
    // to8Bit(true) gives UTF-8, which fromStdString decodes.
    return QString::fromStdString(text.to8Bit(true)).trimmed();
}

// The recording date as the file writes it: a full date when there is one, not only the year.
// The two common kinds are read directly; others go through the slower property map.
QString RecordedDate(TagLib::File *file, TagLib::Tag *tag)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        if (TagLib::ID3v2::Tag *id3 = mpeg->ID3v2Tag()) {
            const TagLib::ID3v2::FrameList &frames = id3->frameList("TDRC");
            if (!frames.isEmpty())
                return Text(frames.front()->toString());
        }
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        if (TagLib::Ogg::XiphComment *xiph = flac->xiphComment()) {
            const TagLib::Ogg::FieldListMap &fields = xiph->fieldListMap();
            const auto it = fields.find("DATE");
            if (it != fields.end() && !it->second.isEmpty())
                return Text(it->second.front());
        }
    } else {
        const TagLib::PropertyMap properties = file->properties();
        const auto it = properties.find("DATE");
        if (it != properties.end() && !it->second.isEmpty())
            return Text(it->second.front());
    }
    // A year of 0 means none, giving an empty string.
    return tag->year() > 0 ? QString::number(tag->year()) : QString();
}

// The track position as the tag writes it ("A1" of a vinyl side stays "A1"); of "3/12" the position.
QString TrackPosition(TagLib::File *file, TagLib::Tag *tag)
{
    QString text;
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        if (TagLib::ID3v2::Tag *id3 = mpeg->ID3v2Tag()) {
            const TagLib::ID3v2::FrameList &frames = id3->frameList("TRCK");
            if (!frames.isEmpty())
                text = Text(frames.front()->toString());
        }
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        if (TagLib::Ogg::XiphComment *xiph = flac->xiphComment()) {
            const TagLib::Ogg::FieldListMap &fields = xiph->fieldListMap();
            const auto it = fields.find("TRACKNUMBER");
            if (it != fields.end() && !it->second.isEmpty())
                text = Text(it->second.front());
        }
    } else {
        const TagLib::PropertyMap properties = file->properties();
        const auto it = properties.find("TRACKNUMBER");
        if (it != properties.end() && !it->second.isEmpty())
            text = Text(it->second.front());
    }
    // "3/12" becomes "3"; a text without a slash is kept as written.
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0)
        text = text.left(slash).trimmed();
    // The numeric track is used only when no text was found.
    if (text.isEmpty() && tag->track() > 0)
        text = QString::number(tag->track());
    return text;
}

} // namespace

TTagRead ReadFileTags(const QString &path, TFileTags &tags, int budgetMs, QString *problem)
{
    // Stores the reason only when the caller asked for one.
    const auto fail = [problem](TTagRead result, const QString &why) {
        if (problem)
            *problem = why;
        return result;
    };
    const QByteArray name = EncodeFileName(path);
    // Without blocking: a pipe put where a file was listed would wait for a writer for ever.
    int fd = -1;
    do {
        // O_NOCTTY keeps a terminal device from becoming the controlling terminal; O_CLOEXEC keeps
        // the descriptor out of child processes.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        // Gone since the listing: nothing to try again.
        return fail(error == ENOENT || error == ENOTDIR || error == ELOOP ? TTagRead::NotAudio : TTagRead::Unreadable, why);
    }
    // Declared before the stream and the FileRef, so it is destroyed after them and the descriptor
    // outlives every TagLib read.
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } closer{fd};
    // What was opened, not what the name pointed at when the folder was listed.
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(TTagRead::Unreadable, QString::fromLocal8Bit(std::strerror(errno)));
    // Directories, devices and pipes are reported as not audio.
    if (!S_ISREG(st.st_mode))
        return fail(TTagRead::NotAudio, QStringLiteral("not a regular file"));

    TBoundedFileStream stream(fd, name, static_cast<long>(st.st_size), budgetMs);
    // Audio properties are read in TagLib's fast mode for the duration.
    TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Fast);
    // A read error is checked before the budget, so an error wins over a spent budget.
    if (stream.Failed())
        return fail(TTagRead::Unreadable, QString::fromLocal8Bit(std::strerror(stream.Error())));
    if (stream.Spent())
        return fail(TTagRead::NotAudio, QStringLiteral("its tags took longer than %1 ms to read").arg(budgetMs));
    if (ref.isNull() || !ref.tag())
        return fail(TTagRead::NotAudio, QStringLiteral("not an audio file"));
    TagLib::Tag *tag = ref.tag();
    tags.Artist = Text(tag->artist());
    tags.Title = Text(tag->title());
    tags.Album = Text(tag->album());
    tags.TrackPosition = TrackPosition(ref.file(), tag);
    tags.RecordedDate = RecordedDate(ref.file(), tag);
    // No audio properties gives a duration of 0.
    tags.DurationMs = ref.audioProperties() ? ref.audioProperties()->lengthInMilliseconds() : 0;
    // Checked again before success, so any stream failure recorded so far makes the result
    // Unreadable.
    if (stream.Failed())
        return fail(TTagRead::Unreadable, QString::fromLocal8Bit(std::strerror(stream.Error())));
    return TTagRead::Read;
}
