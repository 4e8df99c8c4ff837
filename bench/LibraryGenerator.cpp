/*
 * Fills a copy of the empty library database with synthetic artists, albums, releases, tracks,
 * sources and download-queue rows. One TNames object wraps a single fixed-seed mt19937, so the
 * same TLibrarySize always yields the same rows. GenerateLibrary walks artist, then album, then
 * track, binding prepared insert statements inside one transaction. Along the way it records the
 * values a benchmark later looks up in TGeneratedLibrary: streams, artist names and identifiers,
 * first titles and the release count.
 */
#include "LibraryGenerator.h"

#include "storage/SqlConnection.h"
#include "storage/SqlQuery.h"

#include <QFile>
#include <random>

namespace {

// Adjectives and Nouns are combined with the artist number into artist names; Words feeds every
// album and track title.
const QStringList Adjectives = {
    QStringLiteral("Black"),   QStringLiteral("Silver"), QStringLiteral("Electric"), QStringLiteral("Quiet"),
    QStringLiteral("Broken"),  QStringLiteral("Golden"), QStringLiteral("Northern"), QStringLiteral("Wild"),
    QStringLiteral("Красные"), QStringLiteral("Ночные"), QStringLiteral("Белые"),    QStringLiteral("Весёлые"),
    QStringLiteral("Тёмные"),  QStringLiteral("Синие"),  QStringLiteral("Звёздные"), QStringLiteral("Сонные"),
};
const QStringList Nouns = {
    QStringLiteral("Wolves"),   QStringLiteral("Rivers"), QStringLiteral("Machines"), QStringLiteral("Horizons"),
    QStringLiteral("Lights"),   QStringLiteral("Ghosts"), QStringLiteral("Engines"),  QStringLiteral("Gardens"),
    QStringLiteral("Птицы"),    QStringLiteral("Города"), QStringLiteral("Поезда"),   QStringLiteral("Крыши"),
    QStringLiteral("Телефоны"), QStringLiteral("Окна"),   QStringLiteral("Трамваи"),  QStringLiteral("Маяки"),
};
const QStringList Words = {
    QStringLiteral("love"), QStringLiteral("night"), QStringLiteral("road"), QStringLiteral("fire"), QStringLiteral("rain"), QStringLiteral("home"),
    QStringLiteral("summer"), QStringLiteral("dream"), QStringLiteral("heart"), QStringLiteral("light"), QStringLiteral("river"), QStringLiteral("shadow"),
    QStringLiteral("city"), QStringLiteral("winter"), QStringLiteral("morning"), QStringLiteral("ocean"), QStringLiteral("story"), QStringLiteral("ghost"),
    QStringLiteral("machine"), QStringLiteral("garden"), QStringLiteral("silence"), QStringLiteral("thunder"), QStringLiteral("mirror"), QStringLiteral("window"),
    QStringLiteral("letter"), QStringLiteral("echo"), QStringLiteral("wire"), QStringLiteral("stone"), QStringLiteral("glass"), QStringLiteral("kingdom"),
    QStringLiteral("desert"), QStringLiteral("island"), QStringLiteral("signal"), QStringLiteral("engine"), QStringLiteral("paper"), QStringLiteral("velvet"),
    QStringLiteral("midnight"), QStringLiteral("highway"), QStringLiteral("thunderbird"), QStringLiteral("satellite"), QStringLiteral("lullaby"), QStringLiteral("звезда"),
    QStringLiteral("дорога"), QStringLiteral("весна"), QStringLiteral("небо"), QStringLiteral("город"), QStringLiteral("ветер"), QStringLiteral("море"),
    QStringLiteral("осень"), QStringLiteral("кукушка"), QStringLiteral("пачка"), QStringLiteral("сигарет"), QStringLiteral("ночь"), QStringLiteral("солнце"),
    QStringLiteral("песня"), QStringLiteral("группа"), QStringLiteral("крови"), QStringLiteral("поезд"), QStringLiteral("трамвай"), QStringLiteral("вокзал"),
    QStringLiteral("берег"), QStringLiteral("луна"), QStringLiteral("дождь"), QStringLiteral("зима"), QStringLiteral("лето"), QStringLiteral("свобода"),
    QStringLiteral("память"), QStringLiteral("огонь"), QStringLiteral("дом"), QStringLiteral("окно"), QStringLiteral("письмо"), QStringLiteral("тишина"),
    QStringLiteral("мечта"), QStringLiteral("время"), QStringLiteral("река"), QStringLiteral("остров"),
};

// Every random draw comes from the one generator below, in call order, so adding, removing or
// reordering any call on TNames shifts every later name, identifier and number in the library.
class TNames {
public:
    // Builds a 36-character identifier: lowercase hex digits, with dashes kept at positions 8, 13,
    // 18 and 23 from the dash-filled start string.
    QString Mbid()
    {
        static const char hex[] = "0123456789abcdef";
        QString id(36, QChar(u'-'));
        for (int i = 0; i < 36; ++i)
            if (i != 8 && i != 13 && i != 18 && i != 23)
                id[i] = QChar::fromLatin1(hex[FRandom() % 16]);
        return id;
    }
    // The draw is taken modulo the list size, so the list must not be empty; all three lists above
    // are non-empty.
    QString Pick(const QStringList &list) { return list.at(static_cast<int>(FRandom() % list.size())); }
    // Joins the given number of random words with spaces and capitalises only the first letter of
    // the first word; QChar::toUpper also handles the Cyrillic words.
    QString Title(int words)
    {
        QString title = Pick(Words);
        title[0] = title.at(0).toUpper();
        for (int i = 1; i < words; ++i)
            title += QChar(u' ') + Pick(Words);
        return title;
    }
    unsigned Next() { return FRandom(); }

private:
    // The fixed seed makes every run reproducible; a benchmark's looked-up values match the
    // database only because both come from this one sequence.
    std::mt19937 FRandom{20260115};
};

} // namespace

TGeneratedLibrary GenerateLibrary(const QString &blankDatabase, const QString &path, const TLibrarySize &size)
{
    // The old file is removed first because QFile::copy does not overwrite an existing
    // destination.
    QFile::remove(path);
    if (!QFile::copy(blankDatabase, path))
        throw std::runtime_error("cannot copy the empty library: build the db_blank target");
    // Owner read and write are set so the copy can be written whatever permissions the empty
    // library file carries.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    TSqlConnection db(QStringLiteral("generator"), path);
    TSqlQuery artist(db, QStringLiteral("artist"),
                     QStringLiteral("INSERT INTO Artist (id, name, mbid, date_added) VALUES (:id, :name, :mbid, :date)"));
    TSqlQuery album(db, QStringLiteral("album"),
                    QStringLiteral("INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group) "
                                   "VALUES (:id, :id_artist, :title, :date, 1, :mbid_group)"));
    TSqlQuery release(db, QStringLiteral("release"),
                      QStringLiteral("INSERT INTO AlbumRelease (id, id_album, title, date, discid, mbid) "
                                     "VALUES (:id, :id, :title, :date, :discid, :mbid)"));
    TSqlQuery track(db, QStringLiteral("track"),
                    QStringLiteral("INSERT INTO Track (id, id_album_release, number, title, time, recording_mbid) "
                                   "VALUES (:id, :id_album_release, :number, :title, :time, :recording_mbid)"));
    TSqlQuery source(db, QStringLiteral("source"),
                     QStringLiteral("INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) "
                                    "VALUES (:id_track, :source_name, :id_source_from, :stream)"));
    TSqlQuery queue(db, QStringLiteral("queue"), QStringLiteral("INSERT INTO Download (id_type, value) VALUES (:id_type, :value)"));

    TNames names;
    TGeneratedLibrary library;
    // Album and track ids run on across artists, starting at 1: with two albums per artist, artist
    // 3 gets albums 5 and 6.
    int albumId = 0;
    int trackId = 0;
    // All inserts share one transaction, committed after the last artist.
    db.ExecDirect(QStringLiteral("BEGIN"));
    // Artist ids start at 1, so artist a sits at index a - 1 in ArtistNames and ArtistMbids.
    for (int a = 1; a <= size.Artists; ++a) {
        const QString name = names.Pick(Adjectives) + QChar(u' ') + names.Pick(Nouns) + QStringLiteral(" %1").arg(a);
        const bool known = a % 10 != 0; // one artist in ten is known by name only
        // Unknown artists store NULL in the database but an empty entry in ArtistMbids, which
        // keeps the list aligned with artist ids.
        const QString mbid = known ? names.Mbid() : QString();
        artist.Bind(QStringLiteral("id"), a)
            .Bind(QStringLiteral("name"), name)
            .Bind(QStringLiteral("mbid"), known ? QVariant(mbid) : QVariant())
            .Bind(QStringLiteral("date"), QStringLiteral("2025-%1-%2").arg(1 + a % 12, 2, 10, QChar(u'0')).arg(1 + a % 28, 2, 10, QChar(u'0')))
            .Exec();
        library.ArtistNames << name;
        library.ArtistMbids << mbid;
        for (int b = 0; b < size.AlbumsPerArtist; ++b) {
            ++albumId;
            // Album titles have one to three words, and years fall in 1970 to 2024.
            const QString albumTitle = names.Title(1 + static_cast<int>(names.Next() % 3));
            const QString year = QString::number(1970 + static_cast<int>(names.Next() % 55));
            album.Bind(QStringLiteral("id"), albumId)
                .Bind(QStringLiteral("id_artist"), a)
                .Bind(QStringLiteral("title"), albumTitle)
                .Bind(QStringLiteral("date"), year)
                .Bind(QStringLiteral("mbid_group"), known ? QVariant(names.Mbid()) : QVariant())
                .Exec();
            release.Bind(QStringLiteral("id"), albumId)
                .Bind(QStringLiteral("title"), albumTitle)
                .Bind(QStringLiteral("date"), year)
                .Bind(QStringLiteral("discid"), known ? QVariant(QString::number(names.Next(), 16)) : QVariant())
                .Bind(QStringLiteral("mbid"), known ? QVariant(names.Mbid()) : QVariant())
                .Exec();
            for (int t = 1; t <= size.TracksPerAlbum; ++t) {
                ++trackId;
                const QString title = names.Title(2 + static_cast<int>(names.Next() % 3));
                // Only the first track of the artist's first album is recorded, one entry per
                // artist in id order.
                if (b == 0 && t == 1)
                    library.FirstTitles << title;
                track.Bind(QStringLiteral("id"), trackId)
                    .Bind(QStringLiteral("id_album_release"), albumId)
                    .Bind(QStringLiteral("number"), QString::number(t))
                    .Bind(QStringLiteral("title"), title)
                    .Bind(QStringLiteral("time"), 120 + static_cast<int>(names.Next() % 300))
                    .Bind(QStringLiteral("recording_mbid"), known ? QVariant(names.Mbid()) : QVariant())
                    .Exec();
                // Divisibility by 5 is checked first, so trackId 35 gives 0, trackId 14 gives 2
                // and trackId 3 gives 7.
                const int kind = trackId % 5 == 0 ? 0 : trackId % 7 == 0 ? 2 : 7; // YouTube, VK, file
                const QString stream = kind == 7
                    ? QStringLiteral("/home/user/Music/%1/%2 - %3/%4 - %5.mp3").arg(name, year, albumTitle).arg(t, 2, 10, QChar(u'0')).arg(title)
                    : kind == 0 ? names.Mbid().left(11)
                                : QStringLiteral("%1_%2").arg(names.Next() % 100000000).arg(names.Next() % 400000000);
                source.Bind(QStringLiteral("id_track"), trackId)
                    .Bind(QStringLiteral("source_name"), name + QStringLiteral(" - ") + title)
                    .Bind(QStringLiteral("id_source_from"), kind)
                    .Bind(QStringLiteral("stream"), stream)
                    .Exec();
                // Streams follows trackId order, so the stream of track n is at index n - 1.
                library.Streams << stream;
            }
        }
        if (a % 50 == 0 && known) { // a discography still being fetched
            queue.Bind(QStringLiteral("id_type"), 3).Bind(QStringLiteral("value"), mbid).Exec();
            queue.Bind(QStringLiteral("id_type"), 1).Bind(QStringLiteral("value"), albumId).Exec();
        }
    }
    db.ExecDirect(QStringLiteral("COMMIT"));
    // The last album id equals the number of releases, Artists × AlbumsPerArtist: 20,000 with the
    // default size.
    library.Releases = albumId;
    return library;
}
