/*
 * Checks what sharing a source produces and what the add-source dialog makes of typed input.
 * ShareRequest turns a source and a share action into a request kind and a text: clipboard text, a
 * folder to open, a mailto link or a service dialog address. ShareMenuState enables menu entries
 * by source kind. TAddSource builds sources from addresses and files, raising EError with a
 * message on bad input. The fixture points the named services at a fake, so service addresses
 * begin with its base URL.
 */
#include "PlayerTestSupport.h"

#include "player/AddSource.h"
#include "player/Share.h"
#include "support/Errors.h"
#include "support/UrlUtils.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// Scope is declared after Fake, so it is built from the fake's address and torn down before the
// fake.
class ShareTest : public ::testing::Test {
protected:
    TFakeService Fake;
    TEndpointsScope Scope{TEndpointsScope::At(Fake, {"youtube", "soundcloud", "facebook", "twitter", "backend"})};
};

// Copy gives the share message, a CRLF and the stream; open gives the folder part, which is /music
// for /music/star.mp3.
TEST_F(ShareTest, AFileIsCopiedWithItsMessageAndBrowseAddress)
{
    const TSourceItem file{"Кино - Звезда", stFile, "/music/star.mp3", "/music/star.mp3"};
    const TShareRequest copy = ShareRequest(file, saCopy);
    EXPECT_EQ(copy.Kind, TShareRequest::Clipboard);
    EXPECT_EQ(copy.Text, QStringLiteral("Нашел клевый трек Кино - Звезда. Слушай бесплатно в приложении Tunelark!\r\n/music/star.mp3"));
    const TShareRequest open = ShareRequest(file, saOpen);
    EXPECT_EQ(open.Kind, TShareRequest::OpenFolder);
    EXPECT_EQ(open.Text, "/music");
}

// Each stream carries characters that would break an unencoded mail link: an ampersand with a
// second subject key, a # fragment, a space, a plus and an existing %20 escape.
TEST_F(ShareTest, TheMailLinkEncodesEachPartSoThatNoLinkSplitsTheMessage)
{
    const struct {
        const char *Stream;
    } cases[] = {{"http://radio/live"}, {"http://radio/live?a=1&subject=x&b=2#top"}, {"http://radio/a b+c%20"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stream);
        const TSourceItem radio{"Test FM", stRadioStream, QString::fromLatin1(c.Stream), {}};
        const TShareRequest mail = ShareRequest(radio, saMail);
        EXPECT_EQ(mail.Kind, TShareRequest::OpenUrl);
        const QString message = QStringLiteral("Нашел клевое онлайн-радио Test FM. Слушай бесплатно в приложении Tunelark!");
        EXPECT_EQ(mail.Text, QStringLiteral("mailto:?subject=") + UrlEncode(QStringLiteral("Нашел клевое онлайн-радио"))
                                 + QStringLiteral("&Body=") + UrlEncode(message + u' ' + QString::fromLatin1(c.Stream)));
        // What a mail program reads from it: the whole subject and the whole body, nothing else.
        const QUrl url(mail.Text);
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_FALSE(url.hasFragment());
        const QUrlQuery query(url);
        // Only subject and Body: a raw & in the stream would have added items such as a=1 or b=2.
        EXPECT_EQ(query.queryItems().size(), 2);
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Нашел клевое онлайн-радио"));
        EXPECT_EQ(query.queryItemValue("Body", QUrl::FullyDecoded), message + u' ' + QString::fromLatin1(c.Stream));
    }
}

// The YouTube id abc becomes its watch page, which goes encoded into the Facebook share dialog,
// with its app id and a redirect to the fake's /share/, and into the tweet intent after the
// encoded message.
TEST_F(ShareTest, TheServicesGetTheLinkEncoded)
{
    const TSourceItem video{"Song", stYouTube, "abc", {}};
    const QString page = "https://www.youtube.com/watch?v=abc";
    EXPECT_EQ(ShareRequest(video, saFacebook).Text,
              Fake.BaseUrl() + "/dialog/share?app_id=" + FacebookAppId() + "&display=page&href=" + UrlEncode(page)
                  + "&redirect_uri=" + UrlEncode(Fake.BaseUrl() + "/share/"));
    EXPECT_EQ(ShareRequest(video, saTwitter).Text,
              Fake.BaseUrl() + "/intent/tweet?hashtags=&original_referer=&text="
                  + UrlEncode(QStringLiteral("Нашел клевый трек Song. Слушай бесплатно в приложении @tunelark")) + "&url=" + UrlEncode(page));
}

// A bare numeric id and the API stream address name the same track, so both yield the same page
// address from the fixture.
TEST_F(ShareTest, ASoundCloudLinkIsTheTracksPage)
{
    Fake.Fixture("GET", "/tracks/153896632", "soundcloud/track-153896632.json");
    for (const QString &stream : {QString("153896632"), QString("https://api.soundcloud.com/tracks/153896632/stream")})
        EXPECT_EQ(ShareLink(TSourceItem{"x", stSoundCloud, stream, {}}, "client"), "http://soundcloud.com/lolomusic/lolo-hit-and-run");
}

// Each row holds a kind, whether open is enabled, whether Facebook is enabled, and the caption of
// the open entry; only files get the file-manager caption, and VK and radio disable both entries.
TEST(ShareMenu, OpenAndFacebookFollowTheKind)
{
    const QList<std::tuple<TSourceType, bool, bool, QString>> cases = {
        {stYouTube, true, true, "Открыть в браузере"},
        {stSoundCloud, true, true, "Открыть в браузере"},
        {stFile, true, false, "Открыть в файловом менеджере"},
        {stVK, false, false, "Открыть в браузере"},
        {stRadioStream, false, false, "Открыть в браузере"},
    };
    for (const auto &[kind, open, facebook, text] : cases) {
        const TShareMenuState state = ShareMenuState(TSourceItem{"x", kind, "s", {}});
        EXPECT_EQ(state.OpenEnabled, open) << int(kind);
        EXPECT_EQ(state.FacebookEnabled, facebook) << int(kind);
        EXPECT_EQ(state.OpenText, text) << int(kind);
    }
}

// ---- the add-source dialog's choices ----

QString Failure(const std::function<void()> &call)
{
    // Only EError is caught; the sentinel text makes a call that throws nothing fail the
    // comparison with a readable value.
    try {
        call();
    } catch (const EError &e) {
        return e.Message();
    }
    return "no failure";
}

// Surrounding spaces and the t=5 parameter are dropped, so only the video id reaches the videos
// request; a SoundCloud page is resolved to its numeric id, and a local file is named after its
// file name.
TEST_F(ShareTest, ATypedAddressBecomesASourceOfItsKind)
{
    Fake.Fixture("GET", "/youtube/v3/videos", "youtube/videos.list-snippet-player.json");
    Fake.Fixture("GET", "/resolve", "soundcloud/track-153896632.json");

    const TSourceItem video = TAddSource::FromUrl("  https://www.youtube.com/watch?v=D-lhorsDlUQ&t=5 ", "key");
    EXPECT_EQ(video.SourceType, stYouTube);
    EXPECT_EQ(video.Stream, "D-lhorsDlUQ");
    EXPECT_EQ(video.SourceName, "What are Actions on Google (Assistant on Air)");
    EXPECT_EQ(Fake.Requests("/youtube/v3/videos").value(0).Param("id"), "D-lhorsDlUQ");

    const TSourceItem track = TAddSource::FromUrl("https://soundcloud.com/lolomusic/lolo-hit-and-run", {}, "client");
    EXPECT_EQ(track.SourceType, stSoundCloud);
    EXPECT_EQ(track.Stream, "153896632");
    EXPECT_EQ(track.SourceName, "LOLO - Hit and Run");

    const TSourceItem file = TAddSource::FromUrl(TestMedia().Mp3);
    EXPECT_EQ(file.SourceType, stFile);
    EXPECT_EQ(file.SourceName, "tone.mp3");

    // A resolved track without a stream, an unknown host and a missing file each raise EError with
    // their own message.
    Fake.Route("GET", "/resolve", TFakeReply::Text(R"({"id": 5, "title": "Private"})", 200, "application/json"));
    EXPECT_EQ(Failure([] { TAddSource::FromUrl("https://soundcloud.com/a/private", {}, "client"); }), "Нет потока");
    EXPECT_EQ(Failure([] { TAddSource::FromUrl("https://vimeo.com/1"); }), "Source type incorrect");
    EXPECT_EQ(Failure([] { TAddSource::FromFile("/no/such.mp3"); }), "Файл не найден");
}

// Track 1 has a file source and track 2 a VK source. Asked for track 1, only track 2's VK source
// is offered, labelled with its kind in brackets; asked for track 2, nothing is offered.
TEST_F(TPlayerTest, SuitableSourcesAreThoseOfTracksWithoutRecording)
{
    AddLibraryTrack(Main());
    Main().ExecDirect("INSERT INTO Track (id, id_album_release, number, title, time) VALUES (2, 1, '2', 'Demo', 100)");
    AddTrackSource(Main(), 1, "Band - Song", stFile, "/music/song.mp3");
    AddTrackSource(Main(), 2, "Band - Demo", stVK, "1_2");
    const QList<TSourceItem> suitable = TAddSource::Suitable(Db, 1);
    ASSERT_EQ(suitable.size(), 1);
    EXPECT_EQ(TAddSource::LineText(suitable[0]), "[VK] Band - Demo");
    EXPECT_EQ(suitable[0].Stream, "1_2");
    EXPECT_TRUE(TAddSource::Suitable(Db, 2).isEmpty());
}

} // namespace
