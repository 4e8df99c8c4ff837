/*
 * Builds a benchmark music collection on disk. Two one-second ffmpeg templates, one MP3 and one
 * FLAC, are copied once per track into Artist/Year - Album folders, and each copy is then tagged
 * in place with TagLib. Names come from fixed word lists and a seeded generator, so the same shape
 * gives the same tree every time. A marker file named after the file count is written last, so a
 * corpus of another size, or one cut short, is wiped and rebuilt on the next call.
 */
#include "SyncCorpus.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <stdexcept>

#include <attachedpictureframe.h>
#include <fileref.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <textidentificationframe.h>
#include <xiphcomment.h>

namespace {

// Name parts: the 24 words and 16 nouns give 384 Latin artist names before a number is appended;
// the Cyrillic lists hold 10 words and 8 nouns.
const QStringList LatinWords = {"Silver", "Northern", "Electric", "Velvet", "Broken", "Golden", "Midnight", "River",
                                "Paper", "Echo", "Crystal", "Wild", "Quiet", "Neon", "Stone", "Summer", "Hollow",
                                "Distant", "Iron", "Glass", "Burning", "Ocean", "Lonely", "Static"};
const QStringList LatinNouns = {"Lights", "Hearts", "Machines", "Roads", "Birds", "Kings", "Tides", "Ghosts", "Mirrors",
                                "Wolves", "Signals", "Gardens", "Rivers", "Engines", "Dreams", "Shadows"};
const QStringList CyrillicWords = {"Белая", "Северная", "Ночная", "Тихая", "Звёздная", "Последняя", "Весенняя",
                                   "Старая", "Дальняя", "Золотая"};
const QStringList CyrillicNouns = {"Гвардия", "Дорога", "Река", "Весна", "Звезда", "Площадь", "Станция", "Осень"};
const QStringList Genres = {"Rock", "Indie", "Electronic", "Pop", "Jazz", "Folk", "Alternative", "Metal"};

// Returns the one-second 440 Hz stereo template of the given kind, encoding it with ffmpeg only
// when the file is not there yet. Throws if ffmpeg does not finish within 60 s or exits with an
// error.
QString Template(const QString &folder, const QString &kind)
{
    const QString path = folder + QStringLiteral("/template.") + kind;
    if (QFile::exists(path))
        return path;
    const QStringList codec = kind == u"mp3" ? QStringList{"-c:a", "libmp3lame", "-b:a", "128k"} : QStringList{"-c:a", "flac"};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                                                       "-t", "1", "-ac", "2"} + codec + QStringList{path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        throw std::runtime_error("ffmpeg could not make the audio template (scripts/install-deps)");
    return path;
}

// A 300 × 300 JPEG at quality 85 whose colour and circle depend on the seed. Album 3 gets hue 111
// and a circle 43 px from the left, so covers differ between albums.
QByteArray Cover(int seed)
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 160, 200));
    QPainter painter(&image);
    painter.drawEllipse(40 + seed % 50, 40, 200, 200);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// TagLib strings are built from UTF-8 so the Cyrillic names keep their letters.
TagLib::String T(const QString &text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

// A slash in a name would add a folder level, so it becomes a dash.
QString SafeName(QString name)
{
    name.replace(u'/', u'-');
    return name;
}

} // namespace

// The marker's name holds the file count, so a corpus of another size, or one cut short before its
// marker, is written again from scratch. With the marker present, the count is returned without
// looking at the files.
int EnsureCorpus(const QString &root, const TCorpusShape &shape)
{
    const QString marker = root + QStringLiteral("/.complete-%1").arg(shape.Files);
    if (QFile::exists(marker))
        return shape.Files;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    // Templates live in a sibling folder, outside the root removed above, so they are made once
    // and then reused.
    const QString templates = root + QStringLiteral("-templates");
    QDir().mkpath(templates);
    const QString mp3 = Template(templates, QStringLiteral("mp3"));
    const QString flac = Template(templates, QStringLiteral("flac"));

    // A fixed seed makes the random titles the same every time the corpus is written.
    QRandomGenerator random(20260115);
    // Ceiling division: 10,000 files in tens give 1,000 albums; 1,005 give 101, the last one cut
    // short by the written count.
    const int albums = (shape.Files + shape.TracksPerAlbum - 1) / shape.TracksPerAlbum;
    int written = 0;
    for (int album = 0; album < albums && written < shape.Files; ++album) {
        // Each artist has AlbumsPerArtist consecutive albums; the artists numbered 3, 13, 23 and
        // so on get Cyrillic names.
        const int artistIndex = album / shape.AlbumsPerArtist;
        const bool cyrillic = artistIndex % 10 == 3;
        // A Cyrillic artist's index always ends in 3, so its word is always the fourth and only
        // the noun varies, by index / 10: that gives eight names up to artist 73, with a number
        // appended from 80 on. A Latin artist takes word index % 24 and noun index / 24 % 16, so
        // artist 25 is The Northern Hearts; a number is appended from 384 on.
        const QString artist = cyrillic
            ? CyrillicWords.at(artistIndex % CyrillicWords.size()) + u' ' + CyrillicNouns.at(artistIndex / 10 % CyrillicNouns.size())
                  + (artistIndex >= 80 ? QStringLiteral(" %1").arg(artistIndex) : QString())
            : QStringLiteral("The ") + LatinWords.at(artistIndex % LatinWords.size()) + u' '
                  + LatinNouns.at(artistIndex / LatinWords.size() % LatinNouns.size())
                  + (artistIndex >= LatinWords.size() * LatinNouns.size() ? QStringLiteral(" %1").arg(artistIndex) : QString());
        // Album 5, for instance, gets word 35 % 24 = 11 and noun 5: Wild Kings.
        const QString albumTitle = cyrillic ? QStringLiteral("Альбом номер %1").arg(album + 1)
                                            : LatinWords.at(album * 7 % LatinWords.size()) + u' ' + LatinNouns.at(album % LatinNouns.size());
        // Years cycle through 1970 to 2019.
        const int year = 1970 + album % 50;
        // Albums cycle in threes: number 0 is an MP3 album with a cover, 1 a FLAC album, 2 an MP3
        // album without a cover.
        const bool lossless = album % 3 == 1;
        const bool withCover = album % 3 == 0;
        const QByteArray cover = withCover ? Cover(album) : QByteArray();
        const QString folder = root + u'/' + SafeName(artist) + u'/' + QStringLiteral("%1 - ").arg(year) + SafeName(albumTitle);
        QDir().mkpath(folder);
        // Both loops stop once the requested count is written, so the last album may be short.
        for (int track = 1; track <= shape.TracksPerAlbum && written < shape.Files; ++track, ++written) {
            // Latin titles end in the running file count, which keeps them apart; Cyrillic titles
            // carry the track number and a random noun.
            const QString title = cyrillic ? QStringLiteral("Песня %1 «%2»").arg(track).arg(CyrillicNouns.at(random.bounded(CyrillicNouns.size())))
                                           : LatinWords.at(random.bounded(LatinWords.size())) + u' '
                                                 + LatinNouns.at(random.bounded(LatinNouns.size())) + QStringLiteral(" %1").arg(written);
            // Track numbers are padded to two digits: track 3 titled X gives 03 - X.mp3.
            const QString path = folder + QStringLiteral("/%1 - %2.%3").arg(track, 2, 10, QLatin1Char('0')).arg(SafeName(title))
                                              .arg(lossless ? "flac" : "mp3");
            // The copy fails when the target already exists, and the corpus writing then stops
            // with an exception.
            if (!QFile::copy(lossless ? flac : mp3, path))
                throw std::runtime_error("cannot write the corpus");
            // Copies keep the template's permissions; the file is made writable so TagLib can save
            // it.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            // TagLib opens files by their local 8-bit name.
            const QByteArray name = QFile::encodeName(path);
            if (lossless) {
                TagLib::FLAC::File file(name.constData());
                // true creates the Vorbis comment block when the file has none.
                TagLib::Ogg::XiphComment *tag = file.xiphComment(true);
                tag->addField("ARTIST", T(artist));
                tag->addField("TITLE", T(title));
                tag->addField("ALBUM", T(albumTitle));
                tag->addField("TRACKNUMBER", T(QString::number(track)));
                tag->addField("TRACKTOTAL", T(QString::number(shape.TracksPerAlbum)));
                // DATE takes a month from the album number: album 13, in 1983, gives 1983-02-01.
                tag->addField("DATE", T(QStringLiteral("%1-%2-01").arg(year).arg(album % 12 + 1, 2, 10, QLatin1Char('0'))));
                tag->addField("GENRE", T(Genres.at(album % Genres.size())));
                if (withCover) {
                    // addPicture hands the picture to the file, which owns it from then on.
                    auto *picture = new TagLib::FLAC::Picture;
                    picture->setType(TagLib::FLAC::Picture::FrontCover);
                    picture->setMimeType("image/jpeg");
                    picture->setData(TagLib::ByteVector(cover.constData(), static_cast<unsigned>(cover.size())));
                    file.addPicture(picture);
                }
                file.save();
            } else {
                TagLib::MPEG::File file(name.constData());
                TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
                tag->setArtist(T(artist));
                tag->setTitle(T(title));
                tag->setAlbum(T(albumTitle));
                tag->setGenre(T(Genres.at(album % Genres.size())));
                // TRCK holds the track and the total, 3/10 for example; addFrame gives the frame
                // to the tag.
                auto *trck = new TagLib::ID3v2::TextIdentificationFrame("TRCK", TagLib::String::UTF8);
                trck->setText(T(QStringLiteral("%1/%2").arg(track).arg(shape.TracksPerAlbum)));
                tag->addFrame(trck);
                auto *tdrc = new TagLib::ID3v2::TextIdentificationFrame("TDRC", TagLib::String::UTF8);
                tdrc->setText(T(QString::number(year)));
                tag->addFrame(tdrc);
                if (withCover) {
                    auto *apic = new TagLib::ID3v2::AttachedPictureFrame;
                    apic->setMimeType("image/jpeg");
                    apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
                    apic->setPicture(TagLib::ByteVector(cover.constData(), static_cast<unsigned>(cover.size())));
                    tag->addFrame(apic);
                }
                // Only the ID3v2 tag is written, and any other tag in the file is removed.
                file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
            }
        }
    }
    // The empty marker is created last, so it exists only once every file is written and tagged.
    QFile(marker).open(QIODevice::WriteOnly);
    return written;
}
