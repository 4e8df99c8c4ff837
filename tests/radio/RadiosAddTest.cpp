// The add-radio window's logic: typed artists and streams, the catalogue, the station form.
#include "RadioTestSupport.h"

#include "player/TrackItem.h"
#include "radio/RadioArtistItem.h"
#include "radio/RadioStationItem.h"
#include "radio/RadiosAdd.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

namespace {

// A MusicBrainz answer with one artist scored 90. The add test serves it for "artist:kasabia" and
// expects the artist to be refused.
const QByteArray Artist90 = R"(<?xml version="1.0" encoding="UTF-8"?><metadata xmlns="http://musicbrainz.org/ns/mmd-2.0#" )"
                            R"(xmlns:ns2="http://musicbrainz.org/ns/ext#-2.0"><artist-list count="1" offset="0">)"
                            R"(<artist id="x" ns2:score="90"><name>Kasabianka</name></artist></artist-list></metadata>)";

// Window is built in its initializer from the Radio the base constructor made. Wired is declared
// last, so Window, Messages and Closed all exist when Wire connects them.
class RadiosAddTest : public TRadioTest {
protected:
    // Runs until the window's work has ended.
    bool Idle(int timeoutMs = 30000)
    {
        return WaitUntil([&] { return !Add.Busy(); }, timeoutMs);
    }
    // Builds a new Radio using a fake ffinfo and a new window on it. The old window goes with its
    // connections, so Wire runs again.
    void UseFFInfo(const QByteArray &metadata)
    {
        TRadioConfig config = Config();
        config.FFInfoTool = FFInfoAnswering(Tools, metadata);
        Radio = std::make_unique<TRadio>(&Db, Player.get(), config);
        Window = std::make_unique<TRadiosAdd>(Radio.get());
        Wire();
    }
    void Wire()
    {
        QObject::connect(Window.get(), &TRadiosAdd::Message, Window.get(), [this](const QString &m) { Messages << m; });
        QObject::connect(Window.get(), &TRadiosAdd::Closed, Window.get(), [this] { ++Closed; });
    }
    void Genres()
    {
        Fake.Route("GET", "/api/radio/getgenres.php",
                   TFakeReply::Text(R"({"radio_genres": [{"genre": "Rock", "id": 3}, {"genre": "Jazz", "id": 5}]})", 200, "application/json"));
    }

    std::unique_ptr<TRadiosAdd> Window = [this] { return std::make_unique<TRadiosAdd>(Radio.get()); }();
    TRadiosAdd &Add = *Window;
    QStringList Messages;
    int Closed = 0;
    bool Wired = (Wire(), true);
};

// The URL is trimmed. A padded icy-name is trimmed too, and a blank one falls back to the URL as
// the name. A saved stream closes the window once.
TEST_F(RadiosAddTest, AStreamIsProbedThenSavedUnderItsIcyNameOrItsAddress)
{
    struct TCase {
        QByteArray Metadata;
        QString Url;
        QString Name;
    } cases[] = {
        {R"({"icy-name": " Тест FM "})", "http://radio.example/one", "Тест FM"},
        {R"({"icy-name": "   "})", "http://radio.example/two", "http://radio.example/two"},
    };
    for (const TCase &c : cases) {
        UseFFInfo(c.Metadata);
        Window->AddRadio("  " + c.Url + " ");
        ASSERT_TRUE(WaitUntil([&] { return !Window->Busy(); }, 20000));
        ASSERT_EQ(Radio->StreamItems().size(), 1);
        EXPECT_EQ(Radio->StreamItems()[0]->RadioName(), c.Name);
        EXPECT_EQ(Radio->StreamItems()[0]->RadioStream(), c.Url);
        EXPECT_EQ(Closed, 1);
        Closed = 0;
        // Removes the case's rows so nothing carries into the next case.
        Db.Connection(TDbRole::Main).ExecDirect("DELETE FROM Radio");
    }
    // A stream without tags is refused, and nothing is stored.
    UseFFInfo(R"({"StreamTitle": "x"})");
    Window->AddRadio("http://radio.example/three");
    ASSERT_TRUE(WaitUntil([&] { return !Window->Busy(); }, 20000));
    EXPECT_EQ(Messages, QStringList({"Поток без icy-тегов не поддерживается"}));
    EXPECT_TRUE(Radio->StreamItems().isEmpty());
    EXPECT_EQ(Closed, 0);
}

// The duplicate is found before any probe starts, so the window is not busy right after the call.
TEST_F(RadiosAddTest, AKnownStreamInOtherLetterCaseIsRefusedWithoutAProbe)
{
    UseFFInfo(R"({"icy-name": "A"})");
    Radio->RadioStreamAdd("A", "http://radio.example/live", 0);
    Window->AddRadio("http://RADIO.EXAMPLE/LIVE");
    EXPECT_FALSE(Window->Busy());
    EXPECT_EQ(Messages, QStringList({"Радио станция с таким потоком уже добавлена"}));
}

// Adds search with an "artist:" prefix. The 90-scored match for "kasabia" is refused, and the
// fixture's match for "kasabian" is saved under the name it gives, Kasabian.
TEST_F(RadiosAddTest, AnArtistIsAddedOnlyWhenMusicBrainzIsSure)
{
    Fake.Route("GET", "/ws/2/artist/", TFakeReply::Fixture("musicbrainz/search-artist-kasabian.xml"),
               {{"query", "artist:kasabian"}});
    Fake.Route("GET", "/ws/2/artist/", TFakeReply::Text(Artist90, 200, "application/xml"), {{"query", "artist:kasabia"}});
    Add.AddRadio("kasabia");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Messages, QStringList({"Не найден артист с таким именем"}));
    Add.AddRadio("kasabian");
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Radio->ArtistItems().size(), 1);
    EXPECT_EQ(Radio->ArtistItems()[0]->RadioName(), "Kasabian");
    EXPECT_EQ(Closed, 1);
    // Known now, in any letter case: refused without asking MusicBrainz.
    const int asked = int(Fake.Requests("/ws/2/artist/").size());
    Add.AddRadio("KASABIAN");
    EXPECT_EQ(Messages.last(), "Радио станция уже добавлена");
    EXPECT_EQ(Fake.Requests("/ws/2/artist/").size(), asked);
}

// A preview searches with the bare text, without the "artist:" prefix, and puts the player into
// radio-by-artist mode with the artist found.
TEST_F(RadiosAddTest, PreviewPlaysWithoutSaving)
{
    // An artist is searched with the text itself.
    Fake.Route("GET", "/ws/2/artist/", TFakeReply::Fixture("musicbrainz/search-artist-kasabian.xml"), {{"query", "kasabian"}});
    Fake.Route("GET", "/2.0/", TFakeReply::Text(R"({"similarartists": {"artist": []}})", 200, "application/json"));
    Add.Preview("kasabian");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Player->PlayerMode(), pmRadioByArtist);
    ASSERT_TRUE(WaitUntil([&] { return Player->RadioByArtist() == QStringList({"Kasabian"}); }, 20000));

    // A TuneIn page becomes its stream, which is probed and played.
    TIcyStation station("Test FM", "A - B");
    TRadioConfig config = Config();
    // The fake yt-dlp prints the loopback station's URL, so the TuneIn page resolves to a stream
    // that really answers.
    config.YouTubeDLTool = MakeTool(Tools, "yt-dlp", "echo '" + station.Url().toUtf8() + "'");
    Radio = std::make_unique<TRadio>(&Db, Player.get(), config);
    Window = std::make_unique<TRadiosAdd>(Radio.get());
    Wire();
    QStringList edits;
    QObject::connect(Window.get(), &TRadiosAdd::UrlTextChanged, Window.get(), [&](const QString &t) { edits << t; });
    Window->Preview("http://tunein.com/radio/Test-s1/");
    ASSERT_TRUE(WaitUntil([&] { return !Window->Busy(); }, 30000));
    // The address box is changed once, to the resolved stream. The played track takes the icy-name
    // as its title, and nothing is saved.
    EXPECT_EQ(edits, QStringList({station.Url()}));
    EXPECT_EQ(Player->Count(), 1);
    EXPECT_EQ(Player->CurrentSource()->Stream, station.Url());
    EXPECT_EQ(Player->Track(0)->OrigTitle(), "Test FM");
    EXPECT_TRUE(Radio->Empty());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

// The window keeps working while a station that never answers is probed.
TEST_F(RadiosAddTest, AStationThatNeverAnswersCostsTheWindowNothing)
{
    // AddRadio must return at once while the probe goes on elsewhere. A 20 ms timer then records
    // the largest gap between its ticks until the window is idle.
    TSilentStation silent;
    QElapsedTimer timer;
    timer.start();
    Add.AddRadio(silent.Url());
    EXPECT_LT(timer.elapsed(), 500) << "the probe runs on a worker";
    EXPECT_TRUE(Add.Busy());
    qint64 longestGap = 0;
    qint64 last = timer.elapsed();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, timer.elapsed() - last);
        last = timer.elapsed();
    });
    tick.start(20);
    ASSERT_TRUE(Idle(30000));
    EXPECT_LT(longestGap, 1000) << "the event loop stalled while the station was probed";
    // The failed probe yields exactly one message and saves nothing.
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Radio->Empty());
}

TEST_F(RadiosAddTest, CatalogueLoadsOnceRetriesByClickAndHidesAddForSavedStreams)
{
    // The first genre load gets HTTP 500. The failed text starts with that status and ends with
    // the retry prompt after a carriage return.
    Fake.Route("GET", "/api/radio/getgenres.php", TFakeReply::Text("down", 500));
    Add.SetPage(TRadiosAdd::apCatalogue);
    EXPECT_EQ(Add.GenresText(), "Загрузка...");
    ASSERT_TRUE(WaitUntil([&] { return Add.GenresState() == TRadiosAdd::lsFailed; }, 20000));
    EXPECT_TRUE(Add.GenresText().endsWith("\rКликни чтобы повторить")) << Add.GenresText().toStdString();
    EXPECT_TRUE(Add.GenresText().startsWith("HTTP 500"));
    Genres();
    Add.LoadGenres();
    ASSERT_TRUE(WaitUntil([&] { return Add.GenresState() == TRadiosAdd::lsLoaded; }, 20000));
    EXPECT_EQ(Add.Genres().size(), 2);
    EXPECT_EQ(Add.StationsText(), "Выберите жанр");
    // Showing the page again does not load it again.
    Add.SetPage(TRadiosAdd::apUserUrl);
    Add.SetPage(TRadiosAdd::apCatalogue);
    // Two requests in total, the failed one and the retry: returning to the page does not fetch
    // again.
    EXPECT_EQ(Fake.Requests("/api/radio/getgenres.php").size(), 2);

    Fake.Route("GET", "/api/radio/getstations.php", TFakeReply::Text(R"({"radio": []})", 200, "application/json"), {{"genre", "5"}});
    Fake.Route("GET", "/api/radio/getstations.php",
               TFakeReply::Text(R"({"radio": [{"name": "One", "stream": "http://s/1"}, {"name": "Two", "stream": "http://s/2"},)"
                                R"( {"name": "One again", "stream": "http://s/1"}]})",
                                200, "application/json"),
               {{"genre", "3"}});
    // Index 1 is Jazz with id 5, whose route gives an empty list. Index 0 is Rock with id 3 and
    // three rows.
    Add.SelectGenre(1);
    ASSERT_TRUE(WaitUntil([&] { return Add.StationsState() == TRadiosAdd::lsLoaded; }, 20000));
    EXPECT_EQ(Add.StationsText(), "Нет станций");
    Add.SelectGenre(0);
    EXPECT_EQ(Add.StationsText(), "Загрузка...");
    ASSERT_TRUE(WaitUntil([&] { return Add.StationsState() == TRadiosAdd::lsLoaded; }, 20000));
    EXPECT_EQ(Add.StationsText(), "");
    EXPECT_EQ(QList<bool>({Add.RowAddVisible(0), Add.RowAddVisible(1), Add.RowAddVisible(2)}), QList<bool>({true, true, true}));
    Add.AddRow(0);
    ASSERT_EQ(Radio->StreamItems().size(), 1);
    // Both rows of that stream hide their add button.
    EXPECT_EQ(QList<bool>({Add.RowAddVisible(0), Add.RowAddVisible(1), Add.RowAddVisible(2)}), QList<bool>({false, true, false}));
    Add.PlayRow(1);
    EXPECT_EQ(Player->CurrentSource()->Stream, "http://s/2");
    EXPECT_EQ(Radio->StreamItems().size(), 1) << "playing a row saves nothing";
}

// The form starts at the genre chosen in the list, with only the check step shown. A stream that
// is not http is refused at once with a message.
TEST_F(RadiosAddTest, StationFormChecksTheStreamAndSubmitsIt)
{
    UseFFInfo(R"({"icy-name": "Тест FM", "icy-url": "http://test.fm/", "icy-description": "Only tests", "icy-br": "128"})");
    Genres();
    Fake.Route("GET", "/api/radio/addstation.php", TFakeReply::Text(R"({"result": "OK"})", 200, "application/json"));
    Window->SetPage(TRadiosAdd::apCatalogue);
    ASSERT_TRUE(WaitUntil([&] { return Window->GenresState() == TRadiosAdd::lsLoaded; }, 20000));
    Window->SelectGenre(1);
    Window->OpenStationForm();
    EXPECT_EQ(Window->FormGenre(), 1) << "the form takes the genre chosen in the list";
    EXPECT_TRUE(Window->CheckVisible());
    EXPECT_FALSE(Window->DetailsVisible());

    Window->SetFormStream("ftp://radio.example/live");
    Window->Check();
    EXPECT_EQ(Messages, QStringList({"Неправильный формат потока"}));
    Window->SetFormStream("http://radio.example/live");
    // A passing check probes the stream and fills the name, site, description and bitrate from its
    // ICY tags. It then locks the form and swaps the check button for submit.
    Window->Check();
    ASSERT_TRUE(WaitUntil([&] { return !Window->Busy(); }, 20000));
    EXPECT_TRUE(Window->DetailsVisible());
    EXPECT_TRUE(Window->SubmitVisible());
    EXPECT_FALSE(Window->CheckVisible());
    EXPECT_TRUE(Window->FormReadOnly());
    EXPECT_EQ(Window->FormName(), "Тест FM");
    EXPECT_EQ(Window->FormSite(), "http://test.fm/");
    EXPECT_EQ(Window->FormDescription(), "Only tests");
    EXPECT_EQ(Window->BitrateText(), "128 kb/s");
    EXPECT_EQ(Window->Bitrate(), 128);

    // A blank name is refused first, and then a missing genre (-1). Neither sends anything.
    Window->SetFormName("  ");
    Window->Submit();
    EXPECT_EQ(Messages.last(), "Поле Название станции не может быть пустым");
    Window->SetFormName("Тест FM");
    Window->SetFormGenre(-1);
    Window->Submit();
    EXPECT_EQ(Messages.last(), "Жанр станции не выбран");
    Window->SetFormGenre(0);
    Window->Submit();
    ASSERT_TRUE(WaitUntil([&] { return !Window->Busy(); }, 20000));
    EXPECT_EQ(Messages.last(), "Станция успешно добавлена в каталог");
    const TFakeRequest sent = Fake.LastRequest();
    // Form genre 0 is Rock, so its catalogue id 3 is sent, together with the bitrate and site from
    // the probe.
    EXPECT_EQ(sent.Param("genre"), "3");
    EXPECT_EQ(sent.Param("br"), "128");
    EXPECT_EQ(sent.Param("web"), "http://test.fm/");
    // The form is cleared for the next station.
    EXPECT_EQ(Window->FormStream(), "");
    EXPECT_FALSE(Window->FormReadOnly());
    EXPECT_EQ(Window->Bitrate(), -1);
    EXPECT_FALSE(Window->DetailsVisible());

    // Other results are only shown; an error reply says what went wrong.
    Fake.Route("GET", "/api/radio/addstation.php", TFakeReply::Text(R"({"result": "Модерация"})", 200, "application/json"));
    Window->SetFormStream("http://radio.example/live");
    Window->Check();
    ASSERT_TRUE(WaitUntil([&] { return !Window->Busy(); }, 20000));
    Window->SetFormGenre(0);
    Window->Submit();
    ASSERT_TRUE(WaitUntil([&] { return !Window->Busy(); }, 20000));
    EXPECT_EQ(Messages.last(), "Модерация");
    EXPECT_TRUE(Window->FormReadOnly()) << "a form that was not accepted stays as it is";
}

} // namespace
