#include "RemoteTestSupport.h"

#include "storage/SqlQuery.h"
#include "support/Paths.h"

#include <QFile>
#include <brotli/decode.h>
#include <ctime>
#include <utime.h>
#include <zlib.h>

namespace {

class LibraryRoutesTest : public TRemoteTest {};

// Names as they appear in the JSON reply, escaped; Quoted also holds escaped quotes and an escaped
// backslash, so that escaping of both is checked.
const std::string Kino = "\\u041A\\u0438\\u043D\\u043E";
const std::string BloodGroup = "\\u0413\\u0440\\u0443\\u043F\\u043F\\u0430 \\u043A\\u0440\\u043E\\u0432\\u0438";
const std::string Star = "\\u0417\\u0432\\u0435\\u0437\\u0434\\u0430";
const std::string Quoted = "\\u0414\\u0438 \\\"\\u041A\\u0432\\u0430\\u0434\\u0440\\u0430\\u0442\\\" \\\\ 1";

TEST_F(LibraryRoutesTest, ArtistsByNameWithTheirPicturesOrTheBlankOne)
{
    const THttpResult r = Get("/get_artists");
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.ContentType, "text/html; charset=ISO-8859-1");
    EXPECT_EQ(r.Body, "{ \"artists\": ["
                      "{\"id\": 3,\"mbid\": \"\",\"name\": \"aria\",\"image\": \"" + ArtistImage("3.gif") + "\"},"
                      "{\"id\": 2,\"mbid\": \"mbid-q\",\"name\": \"" + Quoted + "\",\"image\": \"/img/artist_blank.png\"},"
                      "{\"id\": 1,\"mbid\": \"mbid-kino\",\"name\": \"" + Kino + "\",\"image\": \"" + ArtistImage("1.png") + "\"}]}");
}

// The picture folder as one that last changed a minute ago, so that the kept list is trusted.
void AgeFolder(const QString &folder)
{
    // Both access and modification times are set a minute back.
    const utimbuf past{::time(nullptr) - 60, ::time(nullptr) - 60};
    // encodeName turns the path into the file system's byte form for utime.
    ASSERT_EQ(::utime(QFile::encodeName(folder).constData(), &past), 0);
}

TEST_F(LibraryRoutesTest, TheArtistListFollowsTheLibraryAndThePictures)
{
    AgeFolder(Paths().ArtistImageFolder);
    // Two reads in a row with nothing changed must agree.
    const std::string before = Body("/get_artists");
    EXPECT_EQ(Body("/get_artists"), before);
    // Another connection adds an artist; then a picture arrives.
    Db.Connection(TDbRole::Main).ExecDirect(QStringLiteral("INSERT INTO Artist (id, name, mbid) VALUES (4, 'Zemfira', 'mbid-z')"));
    // The insert goes through the Main connection, not the one the routes use, and the next list
    // must still show the new artist.
    EXPECT_NE(Body("/get_artists").find("{\"id\": 4,\"mbid\": \"mbid-z\",\"name\": \"Zemfira\",\"image\": \"/img/artist_blank.png\"},"),
              std::string::npos);
    // Backdating alone changes nothing: the new artist keeps the blank picture.
    AgeFolder(Paths().ArtistImageFolder);
    EXPECT_NE(Body("/get_artists").find("/img/artist_blank.png\"},"), std::string::npos);
    // Creating an empty 4.jpg changes the folder's modification time, and the next list must show
    // the picture.
    QFile picture(Paths().ArtistImageFolder + QStringLiteral("4.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    EXPECT_NE(Body("/get_artists").find("\"name\": \"Zemfira\",\"image\": \"" + ArtistImage("4.jpg") + "\"},"), std::string::npos);
    // A picture that goes away.
    AgeFolder(Paths().ArtistImageFolder);
    // One read after aging keeps the list with 4.jpg in it; the removal that follows must then be
    // noticed.
    Body("/get_artists");
    ASSERT_TRUE(QFile::remove(Paths().ArtistImageFolder + QStringLiteral("4.jpg")));
    EXPECT_EQ(Body("/get_artists").find(ArtistImage("4.jpg")), std::string::npos);
}

std::string Inflate(const std::string &gzip)
{
    z_stream stream{};
    // 15 + 16 asks zlib for the largest window and gzip-only headers.
    inflateInit2(&stream, 15 + 16);
    // One 1 MiB buffer; a reply that unpacks to more, or a stream that does not end, gives the
    // marker string instead.
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.data()));
    stream.avail_in = uInt(gzip.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = inflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    // The marker never equals the plain body, so a broken stream fails the comparison.
    return done ? out : std::string("(broken gzip)");
}

std::string Unbrotli(const std::string &brotli)
{
    std::string out(1 << 20, '\0');
    // size goes in as the buffer's capacity and comes back as the decoded length.
    size_t size = out.size();
    if (BrotliDecoderDecompress(brotli.size(), reinterpret_cast<const uint8_t *>(brotli.data()), &size,
                                reinterpret_cast<uint8_t *>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS)
        return "(broken brotli)";
    out.resize(size);
    return out;
}

TEST_F(LibraryRoutesTest, ALargeArtistListGoesOutCompressedAsTheBrowserAccepts)
{
    // 300 extra artists, ids 100 to 399, push the list past 10,000 bytes.
    for (int id = 100; id < 400; ++id)
        Db.Connection(TDbRole::Main).ExecDirect(QStringLiteral("INSERT INTO Artist (id, name, mbid) VALUES (%1, 'Artist %1', 'mbid-%1')").arg(id));
    const std::string plain = Body("/get_artists");
    ASSERT_GT(plain.size(), 10000u);
    const struct {
        std::string Accept;
        std::string Encoding;
    } cases[] = {
        {"", ""},
        {"Accept-Encoding: gzip, deflate, br\r\n", "br"},
        {"Accept-Encoding: gzip\r\n", "gzip"},
        {"Accept-Encoding: br;q=0, gzip;q=0.5\r\n", "gzip"},
        {"Accept-Encoding: deflate\r\n", ""},
    };
    // Expected encoding per header: br when it is offered alongside gzip, gzip when br is refused
    // with q=0, and none for deflate alone or no header.
    for (const auto &c : cases) {
        const THttpResult r = Exchange(Port, RequestText(Port, "GET", "/get_artists", c.Accept));
        EXPECT_EQ(r.Status, 200) << c.Accept;
        EXPECT_EQ(HeaderValue(r.Head, "Content-Encoding"), c.Encoding) << c.Accept;
        // Vary is sent even when nothing is compressed, since the reply depends on the header
        // either way.
        EXPECT_EQ(HeaderValue(r.Head, "Vary"), "Accept-Encoding") << c.Accept;
        const std::string body = c.Encoding == "br" ? Unbrotli(r.Body) : c.Encoding == "gzip" ? Inflate(r.Body) : r.Body;
        EXPECT_EQ(body, plain) << c.Accept;
        // A compressed reply must be under a third of the plain size.
        if (!c.Encoding.empty())
            EXPECT_LT(r.Body.size(), plain.size() / 3) << c.Accept;
    }
}

TEST_F(LibraryRoutesTest, OneArtist)
{
    const struct {
        const char *Target;
        std::string Body;
    } cases[] = {
        {"/get_artist?artistid=1",
         "{\"id\": 1,\"name\": \"" + Kino + "\",\"mbid\": \"mbid-kino\",\"filename\": \"" + ArtistImage("1.png") + "\"}"},
        // Only .jpg and .png count here; no blank picture.
        {"/get_artist?artistid=3", "{\"id\": 3,\"name\": \"aria\",\"mbid\": \"\",\"filename\": \"\"}"},
        {"/get_artist?ArtistID=2", "{\"id\": 2,\"name\": \"" + Quoted + "\",\"mbid\": \"mbid-q\",\"filename\": \"\"}"},
        {"/get_artist?artistid=99", "Error: artist not found"},
        {"/get_artist?artistid=-1", "Error: incorrect ArtistID"},
        {"/get_artist?artistid=x", "Error: incorrect ArtistID"},
        {"/get_artist", "Error: incorrect ArtistID"},
    };
    // The parameter name is matched without regard to case; negative or non-numeric ids and a
    // missing parameter give one error, while a valid but unknown id is reported as not found.
    for (const auto &c : cases)
        EXPECT_EQ(Body(c.Target), c.Body) << c.Target;
}

TEST_F(LibraryRoutesTest, AlbumsOfAnArtist)
{
    // Each album carries its cover or the blank image, and year matches the first four digits of
    // date in both rows.
    EXPECT_EQ(Body("/get_albums?artistid=1"),
              "{ \"artist\": {\"id\": 1,\"name\": \"" + Kino + "\",\"mbid\": \"mbid-kino\"},\"albums\": ["
              "{\"id\": 1,\"artist_id\": 1,\"mbid_group\": \"group-blood\",\"date\": \"1988-01-05\",\"year\": \"1988\","
              "\"title\": \"" + BloodGroup + "\",\"cover\": \"" + AlbumImage("1.jpg") + "\"},"
              "{\"id\": 2,\"artist_id\": 1,\"mbid_group\": \"\",\"date\": \"1989\",\"year\": \"1989\","
              "\"title\": \"" + Star + "\",\"cover\": \"/img/album_blank.png\"}]}");
    // The artist is not checked: an unknown one reads as empty.
    EXPECT_EQ(Body("/get_albums?artistid=99"),
              "{ \"artist\": {\"id\": 0,\"name\": \"\",\"mbid\": \"\"},\"albums\": []}");
    // A negative id is refused as incorrect.
    EXPECT_EQ(Body("/get_albums?artistid=-5"), "Error: incorrect ArtistID");
}

TEST_F(LibraryRoutesTest, AlbumWithItsReleasesAndTheActiveOnesIndex)
{
    // realise_active_index 1 is the position of release 12, the active one, in the realises array:
    // release 11 sits at 0 and 12 at 1.
    const std::string album =
        "{ \"artist\": {\"id\": 1,\"mbid\": \"mbid-kino\",\"name\": \"" + Kino + "\"},"
        "\"realise_group\": {\"id\": 1,\"mbid\": \"group-blood\",\"title\": \"" + BloodGroup + "\",\"date\": \"1988-01-05\","
        "\"cover\": \"" + AlbumImage("1.jpg") + "\",\"realise_active_id\": 12},"
        "\"realise_active_index\": 1,"
        "\"realises\": ["
        "{\"id\": 11,\"title\": \"" + BloodGroup + "\",\"date\": \"1988\",\"tracks\": ["
        "{\"number\": \"1\",\"title\": \"" + BloodGroup + "\",\"artist\": \"" + Kino + "\",\"time\": \"04:45\"},"
        "{\"number\": \"2\",\"title\": \"\\u0417\\u0430\\u043A\\u0440\\u043E\\u0439 \\u0437\\u0430 \\u043C\\u043D\\u043E\\u0439 "
        "\\u0434\\u0432\\u0435\\u0440\\u044C\",\"artist\": \"" + Kino + "\",\"time\": \"04:30\"}]},"
        "{\"id\": 12,\"title\": \"" + BloodGroup + " (\\u0440\\u0435\\u043C\\u0430\\u0441\\u0442\\u0435\\u0440)\",\"date\": \"2012\","
        "\"tracks\": [{\"number\": \"1\",\"title\": \"" + BloodGroup + "\",\"artist\": \"" + Kino + "\",\"time\": \"62:05\"}]}]}";
    // An unknown album does not spoil the next request.
    EXPECT_EQ(Body("/get_album?albumid=77"), "Error: album not found");
    EXPECT_EQ(Body("/get_album?albumid=1"), album);
    EXPECT_EQ(Body("/get_album?albumid=-1"), "Error: incorrect AlbumID");
    // An album with no releases reports active id 0 and index -1.
    EXPECT_EQ(Body("/get_album?albumid=2"),
              "{ \"artist\": {\"id\": 1,\"mbid\": \"mbid-kino\",\"name\": \"" + Kino + "\"},"
              "\"realise_group\": {\"id\": 2,\"mbid\": \"\",\"title\": \"" + Star + "\",\"date\": \"1989\","
              "\"cover\": \"/img/album_blank.png\",\"realise_active_id\": 0},\"realise_active_index\": -1,\"realises\": []}");
}

TEST_F(LibraryRoutesTest, SettingTheActiveRelease)
{
    const struct {
        const char *Target;
        const char *Body;
        int Active; // stored afterwards
    } cases[] = {
        {"/set_realise_active?albumid=-1&realiseid=11", "Parameter error: incorrect AlbumID", 12},
        {"/set_realise_active?albumid=1", "Parameter error: incorrect RealiseID", 12},
        {"/set_realise_active?albumid=1&realiseid=11", "", 11},
    };
    // Each failing request leaves the stored 12 in place; only the complete one stores 11.
    for (const auto &c : cases) {
        EXPECT_EQ(Body(c.Target), c.Body) << c.Target;
        EXPECT_EQ(Scalar(Db.Connection(TDbRole::Main), "SELECT id_album_release_active FROM Album WHERE id=1").toInt(), c.Active);
    }
    // Release 11 comes first in the list, so the index becomes 0.
    EXPECT_NE(Body("/get_album?albumid=1").find("\"realise_active_index\": 0,"), std::string::npos);
}

TEST_F(LibraryRoutesTest, LibraryRoutesUseTheServersOwnConnection)
{
    Body("/get_artists");
    // Serving the route opened the RemoteCtrl connection.
    EXPECT_TRUE(Db.Connection(TDbRole::RemoteCtrl).IsOpen());
}

TEST_F(LibraryRoutesTest, DatabaseFailuresAreReportedAsText)
{
    Db.Connection(TDbRole::Main).ExecDirect(QStringLiteral("DROP TABLE Download"));
    // rfind from position 0 can only match at the start, so this checks a prefix of the error
    // text.
    EXPECT_EQ(Body("/get_albums?artistid=1").rfind("Server DB Error: no such table", 0), 0u);
    // The trigger makes the update fail with its own message, which the route passes on.
    Db.Connection(TDbRole::Main).ExecDirect(
        QStringLiteral("CREATE TRIGGER deny BEFORE UPDATE ON Album BEGIN SELECT RAISE(ABORT, 'read only'); END"));
    EXPECT_EQ(Body("/set_realise_active?albumid=1&realiseid=11"), "Server DB error: read only");
}

// ---- Concerts

class ConcertRoutesTest : public TRemoteTest {};

TEST_F(ConcertRoutesTest, ParameterRules)
{
    const struct {
        const char *Target;
        const char *Body;
    } cases[] = {
        {"/get_concerts", "Error: Empty params"},
        {"/get_concerts?id=1&artistid=1", "Error: incorrect param"},
        {"/get_concerts?artistid", "Error: incorrect ArtistID"},
        {"/get_concerts?artistid=-3", "Error: incorrect ArtistID"},
        {"/get_concerts?artistid=99", "Error: artist not found"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Body(c.Target), c.Body) << c.Target;
    // None of the refused requests reached the fake service.
    EXPECT_EQ(Fake.RequestCount(), 0);
}

TEST_F(ConcertRoutesTest, EventsOfTheArtistsMBID)
{
    // The request path is built from the artist's MBID.
    Fake.Fixture("GET", "/artists/mbid_mbid-kino/events", "bandsintown/events.xml");
    const std::string moscow = "\\u041C\\u043E\\u0441\\u043A\\u0432\\u0430";
    // The parameter name in upper case is still accepted.
    EXPECT_EQ(Body("/get_concerts?ARTISTID=1"),
              "{\"show\": \"all\",\"mylocationname\": \"" + moscow + ", \\u0420\\u043E\\u0441\\u0441\\u0438\\u044F\",\"concerts\": ["
              "{\"location\": \"Brixton, United Kingdom\",\"title\": \"Weezer @ O2 Brixton Academy in Brixton, United Kingdom\","
              "\"datetime\": \"Tuesday, April 5, 2016 at 7:00pm\","
              "\"ticketurl\": \"http://www.bandsintown.com/event/11224258/buy_tickets?app_id=Tunelark&came_from=233\","
              "\"latitude\": \"51.4620184\",\"longitude\": \"-0.1152248\"},"
              "{\"location\": \"" + moscow + ", Russia\",\"title\": \"Weezer @ \\u0421\\u0442\\u0430\\u0434\\u0438\\u043E\\u043D "
              "\\u041B\\u0443\\u0436\\u043D\\u0438\\u043A\\u0438 in " + moscow + ", Russia\","
              "\"datetime\": \"Sunday, June 12, 2016 at 8:30pm\",\"ticketurl\": \"\",\"latitude\": \"55.7558\",\"longitude\": \"37.6173\"}]}");
    // The lookup carries the app_id parameter.
    EXPECT_EQ(Fake.LastRequest().Param("app_id"), "Tunelark");
}

TEST_F(ConcertRoutesTest, ALookupFailureIsTheWholeReplyAndAnArtistWithoutMBIDHasNone)
{
    Fake.Route("GET", "/artists/mbid_mbid-kino/events", TFakeReply::Text("<errors><error>Unknown Artist</error></errors>", 404, "text/xml"));
    const std::string failure = Body("/get_concerts?artistid=1");
    // When the service answers 404, the reply is non-empty and does not start as a JSON object.
    EXPECT_FALSE(failure.empty());
    EXPECT_NE(failure.rfind("{", 0), 0u) << failure;
    // Artist 3 has an empty MBID and gets an empty concert list, with the usual show and location
    // fields.
    EXPECT_EQ(Body("/get_concerts?artistid=3"),
              "{\"show\": \"all\",\"mylocationname\": \"\\u041C\\u043E\\u0441\\u043A\\u0432\\u0430, "
              "\\u0420\\u043E\\u0441\\u0441\\u0438\\u044F\",\"concerts\": []}");
}

} // namespace
