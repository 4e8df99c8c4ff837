#include "sync/TagReader.h"

#include "support/FileNames.h"

#include <fileref.h>
#include <flacfile.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tag.h>
#include <tpropertymap.h>
#include <xiphcomment.h>

namespace {

QString Text(const TagLib::String &text)
{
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
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0)
        text = text.left(slash).trimmed();
    if (text.isEmpty() && tag->track() > 0)
        text = QString::number(tag->track());
    return text;
}

} // namespace

bool ReadFileTags(const QString &path, TFileTags &tags)
{
    const QByteArray name = EncodeFileName(path);
    TagLib::FileRef ref(name.constData(), true, TagLib::AudioProperties::Fast);
    if (ref.isNull() || !ref.tag())
        return false;
    TagLib::Tag *tag = ref.tag();
    tags.Artist = Text(tag->artist());
    tags.Title = Text(tag->title());
    tags.Album = Text(tag->album());
    tags.TrackPosition = TrackPosition(ref.file(), tag);
    tags.RecordedDate = RecordedDate(ref.file(), tag);
    tags.DurationMs = ref.audioProperties() ? ref.audioProperties()->lengthInMilliseconds() : 0;
    return true;
}
