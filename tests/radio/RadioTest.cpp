// The saved radios, the tile layout, stream probes and the backend's catalogue.
#include "RadioTestSupport.h"

#include "radio/ArtistPicture.h"
#include "radio/LookupRadioPlayNow.h"
#include "radio/RadioArtistItem.h"
#include "radio/RadioCatalogue.h"
#include "radio/RadioLayout.h"
#include "radio/RadioStationItem.h"
#include "radio/StreamProbe.h"
#include "storage/SqlQuery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QFile>
#include <QTimer>

namespace {

// Lists the saved radios as flat strings, artists first and then streams, each tagged with its
// kind, name, stream and id. One comparison then checks order, kind and id together.
QStringList Names(const TRadio &radio)
{
    QStringList names;
    for (const auto *item : radio.ArtistItems())
        names << "artist:" + item->RadioName() + "#" + QString::number(item->RadioID());
    for (const auto *item : radio.StreamItems())
        names << "stream:" + item->RadioName() + "=" + item->RadioStream() + "#" + QString::number(item->RadioID());
    return names;
}

// Reads the Radio table straight from the database, ordered by id, so the checks see what was
// stored and not what is held in memory. IFNULL shows a NULL stream as the text NULL, so an artist
// row reads "7|1|Kino|NULL".
QStringList Rows(TDB &db)
{
    TSqlQuery select(db.Connection(TDbRole::Main), "rows", "SELECT id, id_type, name, IFNULL(stream, 'NULL') AS stream FROM Radio ORDER BY id");
    select.Exec();
    QStringList rows;
    for (int i = 0; i < select.RowCount(); ++i)
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(select.Rows().Value(i, "id").toString(), select.Rows().Value(i, "id_type").toString(),
                         select.Rows().Value(i, "name").toString(), select.Rows().Value(i, "stream").toString());
    return rows;
}

// Processes of this user whose command line mentions the text.
int ProcessesWith(const QString &text)
{
    // Counts entries under /proc whose cmdline contains the text as raw bytes. Entries that cannot
    // be opened are skipped, and so are ones that end before the check runs. A match on the
    // station URL therefore means a tool is still running against that station.
    int count = 0;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8()))
            ++count;
    }
    return count;
}

// Runs the action and returns the what() text of a thrown std::exception, or an empty string when
// nothing is thrown. Exceptions of other types are not caught here and end the test.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Ids 7 and 9 are inserted directly, so the expected rows below show new radios taking the next
// ids after the largest one, 10 and 11.
TEST_F(TRadioTest, SavedRadiosLoadAndNewOnesAreStoredWithTheirIds)
{
    Db.Connection(TDbRole::Main).ExecDirect("INSERT INTO Radio (id, id_type, name, stream) VALUES (7, 1, 'Kino', NULL), "
                                            "(9, 2, 'Test FM', 'http://127.0.0.1:1/live')");
    EXPECT_TRUE(Radio->Empty());
    Radio->LoadFromDB();
    EXPECT_EQ(Names(*Radio), QStringList({"artist:Kino#7", "stream:Test FM=http://127.0.0.1:1/live#9"}));

    // The new artist is listed after Kino and before the streams, as the mid(1, 1) check below
    // shows: position 1 is the second artist.
    Radio->RadioByArtistAdd("Aquarium", 0);
    Radio->RadioStreamAdd("Other FM", "http://127.0.0.1:1/other", 0);
    EXPECT_EQ(Rows(Db), QStringList({"7|1|Kino|NULL", "9|2|Test FM|http://127.0.0.1:1/live", "10|1|Aquarium|NULL",
                                     "11|2|Other FM|http://127.0.0.1:1/other"}));
    EXPECT_EQ(Names(*Radio).mid(1, 1), QStringList({"artist:Aquarium#10"}));

    // The same artist or stream again, in other letter case, is refused before anything is stored.
    EXPECT_EQ(ErrorOf([&] { Radio->RadioByArtistAdd("KINO", 0); }), "Радио станция уже добавлена");
    // The stream check ignores letter case across the whole URL, scheme and host included, so this
    // copy of the saved live stream is refused.
    EXPECT_EQ(ErrorOf([&] { Radio->RadioStreamAdd("Copy", "HTTP://127.0.0.1:1/LIVE", 0); }),
              "Радио станция с таким потоком уже добавлена");
    // Names are unique across both kinds: the database refuses and says why.
    EXPECT_TRUE(ErrorOf([&] { Radio->RadioStreamAdd("Kino", "http://127.0.0.1:1/kino", 0); }).contains("UNIQUE"));
    // All three refusals leave the table at four rows and memory at two streams, so a refused add
    // stores nothing on either side.
    EXPECT_EQ(Rows(Db).size(), 4);
    EXPECT_EQ(Radio->StreamItems().size(), 2);

    // Changed is counted across both deletes: each delete emits it once, for a stream and for an
    // artist alike.
    QSignalSpy changes(Radio.get(), &TRadio::Changed);
    Radio->Delete(Radio->StreamItems().first());
    Radio->Delete(Radio->ArtistItems().first());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(Rows(Db), QStringList({"10|1|Aquarium|NULL", "11|2|Other FM|http://127.0.0.1:1/other"}));
    EXPECT_EQ(Names(*Radio), QStringList({"artist:Aquarium#10", "stream:Other FM=http://127.0.0.1:1/other#11"}));
}

// The last tile's place follows column-major filling. In the first case 4 tiles in 3 rows put tile
// 4 at the top of the second column: x = 15 + 217 + 5 = 237. Width is the last column's x plus the
// tile width plus a right margin of 25.
TEST(RadioLayout, TilesFillColumnsOfTheAreasHeight)
{
    struct TCase {
        int Height, Count, Left;
        int Rows;
        QRect First, Last;
        int Width;
    } cases[] = {
        // 545 - 45 = 500: 3 rows of (545 - 15 - 40) / 3 = 163.33 -> 163, width 217.3 -> 217.
        {545, 4, 0, 3, QRect(15, 25, 217, 163), QRect(237, 25, 217, 163), 237 + 217 + 25},
        // Small areas keep three rows: (300 - 15 - 40) / 3 = 81.67 -> 82, width 109.3 -> 109.
        {300, 3, 100, 3, QRect(115, 25, 109, 82), QRect(115, 199, 109, 82), 15 + 109 + 25},
        // 1000 - 45 = 955: 5 rows of (1000 - 25 - 40) / 5 = 187, width 249.3 -> 249.
        {1000, 11, 0, 5, QRect(15, 25, 249, 187), QRect(523, 25, 249, 187), 523 + 249 + 25},
        {600, 0, 40, 3, QRect(), QRect(), 0},
    };
    // With a count of 0, value(0) and value(-1) both return a default QRect, so the empty case
    // expects null rects and width 0.
    for (const TCase &c : cases) {
        const TRadioBlockLayout layout = LayoutRadioBlock(c.Height, c.Count, c.Left);
        EXPECT_EQ(layout.Rows, c.Rows) << c.Height;
        EXPECT_EQ(layout.Tiles.size(), c.Count);
        EXPECT_EQ(layout.Tiles.value(0), c.First) << c.Height;
        EXPECT_EQ(layout.Tiles.value(c.Count - 1), c.Last) << c.Height;
        EXPECT_EQ(layout.Width, c.Width) << c.Height;
    }
}

// The icy-name is trimmed, and an icy-br that is not a plain integer, such as "128,64", gives
// bitrate -1 without an error. Metadata without an icy-name, or with a null one, is refused.
TEST_F(TRadioTest, ProbesAcceptOnlyStreamsWithIcyTags)
{
    struct TCase {
        const char *Name;
        QByteArray Metadata;
        QString Error;
        QString StationName;
        int Bitrate;
    } cases[] = {
        {"tags", R"({"icy-name": "  Тест FM ", "icy-br": "128", "icy-url": "http://test.fm/"})", "", "Тест FM", 128},
        {"bitrate that is no number", R"({"icy-name": "X", "icy-br": "128,64"})", "", "X", -1},
        {"no icy-name", R"({"StreamTitle": "A - B"})", "Поток без icy-тегов не поддерживается", "", -1},
        {"icy-name null", R"({"icy-name": null})", "Поток без icy-тегов не поддерживается", "", -1},
    };
    for (const TCase &c : cases) {
        TStreamInfo info;
        // FFInfoAnswering writes a new script for each case, so no case reuses an earlier case's
        // metadata.
        const QString error = ErrorOf([&] { info = TStreamProbe::Probe("http://radio/", FFInfoAnswering(Tools, c.Metadata)); });
        EXPECT_EQ(error, c.Error) << c.Name;
        EXPECT_EQ(info.Name, c.StationName) << c.Name;
        EXPECT_EQ(info.Bitrate, c.Bitrate) << c.Name;
    }
    // A tool that prints something else: its words reach the user.
    const QString broken = MakeTool(Tools, "ffinfo-broken", "echo 'Connection refused'; exit 1");
    EXPECT_EQ(ErrorOf([&] { TStreamProbe::Probe("http://radio/", broken); }), "Connection refused");
}

TEST_F(TRadioTest, TuneInPagesAreResolvedByYouTubeDL)
{
    // Only a tunein.com host counts. The same text in the path of another host does not.
    EXPECT_TRUE(TStreamProbe::IsTuneIn("http://tunein.com/radio/Test-s1/"));
    EXPECT_FALSE(TStreamProbe::IsTuneIn("https://example.org/tunein.com/"));
    // This fake yt-dlp writes its arguments to yt-args beside itself and prints the URL padded
    // with spaces. The resolved result comes back trimmed.
    const QString good = MakeTool(Tools, "yt-good", "echo \"$*\" > \"$(dirname \"$0\")/yt-args\"; echo ' http://stream.example/live '");
    EXPECT_EQ(TStreamProbe::ResolveTuneIn("http://tunein.com/radio/Test-s1/", good), "http://stream.example/live");
    QFile args(Tools.filePath("yt-args"));
    args.open(QIODevice::ReadOnly);
    // A "--" is passed before the page URL, as the recorded arguments show.
    EXPECT_EQ(args.readAll().trimmed(), "--get-url -- http://tunein.com/radio/Test-s1/");
    const QString bad = MakeTool(Tools, "yt-bad", "echo 'ERROR: Unsupported URL'");
    EXPECT_EQ(ErrorOf([&] { TStreamProbe::ResolveTuneIn("http://tunein.com/x", bad); }), "ERROR: Unsupported URL");
}

// A station that accepts and never answers: the probe ends within its limit.
TEST_F(TRadioTest, ASilentStationEndsTheProbeInTime)
{
    // The silent server accepts the connection and never replies. The probe must fail on its own
    // within FFInfoTimeOutMs plus 5 seconds of slack.
    TSilentStation silent;
    QElapsedTimer timer;
    timer.start();
    const QString error = ErrorOf([&] { TStreamProbe::Probe(silent.Url(), FFInfoTool()); });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(timer.elapsed(), TStreamProbe::FFInfoTimeOutMs + 5000);
}

// The genre ids come as the string "3" and the number 5, and both are read as integers. The
// getstations route answers only for genre=3, so Stations(3) finding the stream proves the genre
// reached the query.
TEST_F(TRadioTest, CatalogueGenresStationsAndSignedSubmissions)
{
    Fake.Route("GET", "/api/radio/getgenres.php",
               TFakeReply::Text(R"({"radio_genres": [{"genre": "Рок", "id": "3"}, {"genre": "Jazz", "id": 5}]})", 200, "application/json"));
    Fake.Route("GET", "/api/radio/getstations.php",
               TFakeReply::Text(R"({"radio": [{"name": "Rock FM", "stream": "http://rock/"}]})", 200, "application/json"),
               {{"genre", "3"}});
    Fake.Route("GET", "/api/radio/addstation.php", TFakeReply::Text(R"({"result": "OK"})", 200, "application/json"));
    TRadioCatalogue catalogue("abcde12345");
    const QList<TRadioGenre> genres = catalogue.Genres();
    ASSERT_EQ(genres.size(), 2);
    EXPECT_EQ(genres[0].Name, "Рок");
    EXPECT_EQ(genres[0].Id, 3);
    EXPECT_EQ(catalogue.Stations(3).value(0).Stream, "http://rock/");
    EXPECT_EQ(Fake.LastRequest().Header("Accept"), TRadioCatalogue::AcceptHeader);

    // Empty web and description and bitrate -1 mark the optional fields as absent.
    TNewStation station{"http://radio.example/live", "Тест FM", 3, {}, -1, {}};
    EXPECT_EQ(catalogue.AddStation(station), "OK");
    // Without the optional fields neither their keys nor their pairs are sent.
    EXPECT_EQ(Fake.LastRequest().RawQuery, "stream=http%3A%2F%2Fradio.example%2Flive&name=%D0%A2%D0%B5%D1%81%D1%82%20FM&genre=3"
                                           "&sig=d64c124ba6df85f7617bdacc9be4b893");
    station.Web = "http://test.fm/";
    station.Bitrate = 128;
    station.Description = "Только тесты & ещё";
    catalogue.AddStation(station);
    const TFakeRequest full = Fake.LastRequest();
    QStringList keys;
    // With every optional field set, the query keys follow a fixed order, and sig comes last.
    for (const auto &pair : full.Query)
        keys << pair.first;
    EXPECT_EQ(keys, QStringList({"stream", "name", "genre", "web", "br", "description", "sig"}));
    EXPECT_EQ(full.Param("description"), "Только тесты & ещё");
    EXPECT_EQ(full.Param("sig"), "5925fa626c07ceda2ee6369b6b7e9723");

    // The route is replaced: a reply carrying an "Error" key turns into an exception with that
    // text.
    Fake.Route("GET", "/api/radio/addstation.php", TFakeReply::Text(R"({"Error": "Станция уже есть"})", 200, "application/json"));
    EXPECT_EQ(ErrorOf([&] { catalogue.AddStation(station); }), "Станция уже есть");
    // A catalogue with an empty salt refuses to submit and throws.
    EXPECT_FALSE(ErrorOf([] { TRadioCatalogue(QString()).AddStation({}); }).isEmpty()) << "no salt, no submission";
}

// ---- Now playing ----

TEST(RadioPicture, CropKeepsTheMiddleInFourToThree)
{
    // The crop keeps the largest 4:3 centred part. For 500x300 that is width 400 at x (500-400)/2
    // = 50. For 300x300 it is height 225 at y 37, since 75/2 rounds down. For 300x1000 it is y
    // (1000-225)/2 = 387. For 401 wide the offset is 1/2 = 0, so the spare column is dropped at
    // the right.
    struct TCase {
        QSize Size;
        QRect Kept;
    } cases[] = {
        {{400, 300}, {0, 0, 400, 300}},
        {{401, 300}, {0, 0, 400, 300}}, // the odd pixel goes at the end
        {{500, 300}, {50, 0, 400, 300}},
        {{300, 300}, {0, 37, 300, 225}},
        {{300, 1000}, {0, 387, 300, 225}},
    };
    for (const TCase &c : cases) {
        // Red and green carry x and y modulo 256 and blue carries their multiples of 256. A crop
        // shifted even by one pixel therefore fails the comparison.
        QImage picture(c.Size, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
        EXPECT_EQ(CropTo4x3(picture), picture.copy(c.Kept)) << c.Size.width() << "x" << c.Size.height();
    }
}

// The lookup interval is cut to 150 ms so several lookups run within the wait. The 500x300 picture
// comes back cropped to 400x300.
TEST_F(TRadioTest, AStationTileShowsWhatPlaysWithTheArtistsPictureFetchedOnce)
{
    TIcyStation station("Test FM", "Kino - Gruppa krovi");
    ServeArtistPicture("Kino", 500, 300);
    TRadioConfig config = Config();
    config.PlayNowIntervalMs = 150;
    TRadio radio(&Db, Player.get(), config);
    TRadioStation2Item *tile = radio.RadioStreamAdd("Test FM", station.Url(), 0);
    EXPECT_EQ(tile->NowPlaying(), "Сейчас: -");
    ASSERT_TRUE(WaitUntil([&] { return tile->NowPlaying() == "Сейчас: Kino - Gruppa krovi"; }, 30000));
    EXPECT_EQ(tile->Picture().size(), QSize(400, 300));
    // The title stays the same: the lookups go on, the picture is not fetched again.
    ASSERT_TRUE(WaitUntil([&] { return tile->Lookup()->Lookups() >= 3; }, 60000));
    // After three or more lookups with the same title, the picture and artist.getinfo have each
    // been requested only once.
    EXPECT_EQ(Fake.Requests("/pictures/Kino.png").size(), 1);
    EXPECT_EQ(Fake.Requests("/2.0/").size(), 1);
}

// The title has no artist part, so no Last.fm request is made and the picture stays null.
TEST_F(TRadioTest, ATitleWithoutAnArtistShowsTheBlankPicture)
{
    TIcyStation station("Test FM", "Morning news");
    TRadioStation2Item *tile = Radio->RadioStreamAdd("News", station.Url(), 0);
    ASSERT_TRUE(WaitUntil([&] { return tile->NowPlaying() == "Сейчас: Morning news"; }, 30000));
    EXPECT_TRUE(tile->Picture().isNull());
    EXPECT_EQ(Fake.Requests("/2.0/").size(), 0);
}

// Only changes of status are recorded, not every Changed signal, so the list shows the tile's
// passage through the player's states in order.
TEST_F(TRadioTest, AStationsTileFollowsThePlayerWhileItPlays)
{
    TIcyStation station("Test FM", "Kino - Zvezda");
    ServeArtistPicture("Kino", 320, 320);
    TRadioStation2Item *tile = Radio->RadioStreamAdd("Test FM", station.Url(), 0);
    QList<int> statuses;
    QObject::connect(tile, &TRadioStation2Item::Changed, tile, [&] {
        if (statuses.isEmpty() || statuses.last() != tile->Status())
            statuses << tile->Status();
    });
    Radio->Play(tile);
    EXPECT_EQ(Player->RadioStreamTile(), tile);
    ASSERT_TRUE(WaitUntil([&] { return Player->CurrentTrackStatus() == tsPlay; }, 30000));
    // The player reads the title and hands it to the tile, which fetches the picture for it.
    ASSERT_TRUE(WaitUntil([&] { return tile->NowPlaying() == "Сейчас: Kino - Zvezda" && !tile->Picture().isNull(); }, 30000));
    // The square 320x320 picture is cropped to 320x240.
    EXPECT_EQ(tile->Picture().size(), QSize(320, 240));
    Player->Pause();
    Player->Stop();
    EXPECT_EQ(statuses, QList<int>({tsLoading, tsBuffering, tsPlay, tsPause, tsStop}));

    // Deleting the playing tile leaves the player playing nothing it must tell.
    Radio->Play(tile);
    // The tile is deleted while its stream plays. The player drops its pointer to the tile but
    // keeps its one track.
    Radio->Delete(tile);
    EXPECT_EQ(Player->RadioStreamTile(), nullptr);
    EXPECT_EQ(Player->Count(), 1);
}

// Each run of the slow fake ffinfo appends "+time" on start and "-time" on end. Replaying the
// sorted events gives the largest number of runs that were alive at once.
TEST_F(TRadioTest, ManyStationsAreAskedAFewAtATime)
{
    // Each run notes when it started and ended, in nanoseconds.
    const QString log = Tools.filePath("runs");
    const QString tool = MakeTool(Tools, "ffinfo-slow",
                                  "echo \"+$(date +%s%N)\" >> '" + log.toUtf8() + "'\nsleep 0.3\n"
                                  "echo \"-$(date +%s%N)\" >> '" + log.toUtf8() + "'\n"
                                  "echo '{\"metadata\": {\"StreamTitle\": \"Song\"}}'");
    TRadioConfig config = Config();
    config.FFInfoTool = tool;
    TRadio radio(&Db, Player.get(), config);
    for (int i = 0; i < 10; ++i)
        radio.RadioStreamAdd(QString("Station %1").arg(i), QString("http://127.0.0.1:1/%1").arg(i), 0);
    ASSERT_TRUE(WaitUntil([&] {
        for (const TRadioStation2Item *tile : radio.StreamItems())
            if (tile->NowPlaying() != "Сейчас: Song")
                return false;
        return true;
    }, 30000));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QPair<qint64, int>> events;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            events << qMakePair(line.mid(1).toLongLong(), line.startsWith('+') ? 1 : -1);
    // At equal times an end (-1) sorts before a start (+1), so a run that ends exactly as another
    // begins is not counted as overlapping.
    std::sort(events.begin(), events.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    int running = 0, most = 0;
    for (const auto &event : events)
        most = qMax(most, running += event.second);
    // 20 events means ten starts and ten ends, one run for each station.
    EXPECT_EQ(events.size(), 20);
    EXPECT_LE(most, TLookupRadioPlayNow::MaxRunning);
    EXPECT_GE(most, 2) << "the stations were asked one by one";
}

// The silent station keeps a real ffinfo waiting. Its process is seen first, and then the delete
// must not wait for it.
TEST_F(TRadioTest, DeletingATileStopsItsLookupAtOnce)
{
    TSilentStation silent;
    TRadioStation2Item *tile = Radio->RadioStreamAdd("Silent", silent.Url(), 0);
    ASSERT_TRUE(WaitUntil([&] { return ProcessesWith(silent.Url()) == 1; }, 10000)) << "ffinfo never asked the station";
    QElapsedTimer timer;
    timer.start();
    Radio->Delete(tile);
    // Deferred deletes are flushed here, so whatever the delete scheduled is run before the time
    // is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(timer.elapsed(), 1000) << "deleting waits for nothing";
    // ffinfo gives up on its own only after seconds: it is killed long before.
    EXPECT_TRUE(WaitUntil([&] { return ProcessesWith(silent.Url()) == 0; }, 1500));
}

} // namespace
