/*
 * Helpers shared by the remote tests, plus the TRemoteTest fixture. Fetch makes a normal HTTP
 * request through httplib. RequestText and Exchange write raw request bytes over a socket and
 * parse the reply by hand. Both Fetch and Exchange run their blocking work through WhilePumping.
 * The fixture's constructor fills a fresh library, points the program's paths at the test data
 * folder, writes image and web files, and then builds the player, remote player, routes and server
 * in that order, starting the server on a free port. The destructor tears these down in reverse.
 */
#include "RemoteTestSupport.h"

#include "player/SourceKinds.h"
#include "storage/SqlQuery.h"
#include "support/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <future>
#include <algorithm>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

// Keep-alive is off, so each call opens its own connection. With no result, such as a refused
// connection, the default THttpResult comes back.
THttpResult Fetch(int port, const std::string &target, const std::string &cookie, const std::string &method)
{
    return WhilePumping([=] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(false);
        client.set_read_timeout(20, 0);
        httplib::Headers headers;
        if (!cookie.empty())
            headers.emplace("Cookie", cookie);
        // Any method other than POST, HEAD or PUT is sent as GET.
        httplib::Result result = method == "POST" ? client.Post(target.c_str(), headers, std::string(), "text/plain")
            : method == "HEAD"                    ? client.Head(target.c_str(), headers)
            : method == "PUT"                     ? client.Put(target.c_str(), headers, std::string(), "text/plain")
                                                  : client.Get(target.c_str(), headers);
        THttpResult r;
        if (!result)
            return r;
        r.Status = result->status;
        r.Body = result->body;
        r.ContentType = result->get_header_value("Content-Type");
        r.Location = result->get_header_value("Location");
        r.SetCookie = result->get_header_value("Set-Cookie");
        return r;
    });
}

std::string RequestText(int port, const std::string &method, const std::string &target, const std::string &headers,
                        const std::string &body)
{
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    if (headers.find("Host:") == std::string::npos)
        text += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    text += headers;
    // A POST with an empty body still gets "Content-Length: 0".
    if (!body.empty() || method == "POST")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "Connection: close\r\n\r\n" + body;
}

// The search is for "\r\n<name>:" with case ignored, so a name must begin a line and the status
// line never matches. The value runs from past the spaces to the line end, or to the end of the
// head for its last line, where find returns npos.
std::string HeaderValue(const std::string &head, const std::string &name)
{
    std::string lower = head, key = "\r\n" + name + ":";
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const size_t at = lower.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = head.find_first_not_of(' ', at + key.size());
    return head.substr(start, head.find("\r\n", start) - start);
}

// The receive timeout of 20 s ends the read loop if the server goes silent. halfClose shuts the
// write side, so the server sees the end of the request.
THttpResult Exchange(int port, const std::string &request, const std::string &source, bool halfClose)
{
    return WhilePumping([=] {
        THttpResult r;
        const int fd = ConnectLoopback(port, source);
        if (fd < 0)
            return r;
        timeval timeout{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        if (halfClose)
            ::shutdown(fd, SHUT_WR);
        std::string reply;
        char buffer[65536];
        // Reading stops once the head and the full Content-Length body are in, or on close, error
        // or timeout. A reply without Content-Length is read until the connection closes.
        for (;;) {
            const size_t headEnd = reply.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const std::string length = HeaderValue(reply.substr(0, headEnd), "Content-Length");
                if (!length.empty() && reply.size() >= headEnd + 4 + std::stoul(length))
                    break;
            }
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            reply.append(buffer, size_t(got));
        }
        ::close(fd);
        const size_t headEnd = reply.find("\r\n\r\n");
        if (reply.compare(0, 5, "HTTP/") != 0 || headEnd == std::string::npos)
            return r;
        // The status code starts at offset 9, just past "HTTP/1.1 ": "HTTP/1.1 302 Found" gives
        // 302.
        r.Status = std::atoi(reply.c_str() + 9);
        r.Head = reply.substr(0, headEnd);
        r.Body = reply.substr(headEnd + 4);
        r.ContentType = HeaderValue(r.Head, "Content-Type");
        r.Location = HeaderValue(r.Head, "Location");
        r.SetCookie = HeaderValue(r.Head, "Set-Cookie");
        return r;
    });
}

// Port 0 lets the system choose a free port. The probe is closed before returning, so the caller
// can bind that number.
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

TEngineConfig TestEngine()
{
    TEngineConfig config;
    config.AudioOutput = "null";
    config.Video = TVideoRenderer::None;
    return config;
}

namespace {

// Parent folders are created first, so nested paths such as css/style.css work.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Release 11 holds tracks 1 and 2 (285 s and 270 s). Release 12 holds track 3 of 3725 s, which
// needs an hour field. Album 1 names 12 as its active release. Only tracks 1 and 2 get sources,
// pointing at test media.
void FillLibrary(TSqlConnection &connection)
{
    connection.ExecDirect(QStringLiteral(R"SQL(
INSERT INTO Artist (id, name, mbid) VALUES
  (1, 'Кино', 'mbid-kino'),
  (2, 'Ди "Квадрат" \ 1', 'mbid-q'),
  (3, 'aria', NULL);
INSERT INTO Album (id, id_artist, title, date, id_type, mbid_group, id_album_release_active) VALUES
  (1, 1, 'Группа крови', '1988-01-05', 1, 'group-blood', 12),
  (2, 1, 'Звезда', '1989', 1, NULL, NULL);
INSERT INTO AlbumRelease (id, id_album, title, date) VALUES
  (11, 1, 'Группа крови', '1988'),
  (12, 1, 'Группа крови (ремастер)', '2012');
INSERT INTO Track (id, id_album_release, number, title, time) VALUES
  (1, 11, '1', 'Группа крови', 285),
  (2, 11, '2', 'Закрой за мной дверь', 270),
  (3, 12, '1', 'Группа крови', 3725);
INSERT INTO Download (id_type, value) VALUES (1, '1');
)SQL"));
    // Each call inserts one source row for the given track, with the same id_source_from for all.
    const auto source = [&](int track, const QString &name, const QString &stream) {
        TSqlQuery(connection, QStringLiteral("add"),
                  QStringLiteral("INSERT INTO TrackSources (id_track, source_name, id_source_from, stream) "
                                 "VALUES (:t, :n, 7, :s)"))
            .Bind(QStringLiteral("t"), track)
            .Bind(QStringLiteral("n"), name)
            .Bind(QStringLiteral("s"), stream)
            .Exec();
    };
    source(1, QStringLiteral("Кино - Группа крови"), TestMedia().LongWav);
    source(2, QStringLiteral("Кино - Закрой за мной дверь"), TestMedia().Mp3);
}

} // namespace

// The library is filled and the paths are set before the player is built. The searches are emptied
// first, so sources come only from the library. Routes serve static files from the web folder and
// the two image folders only.
TRemoteTest::TRemoteTest()
{
    Db.Connect();
    FillLibrary(Db.Connection(TDbRole::Main));

    TPaths paths = ComputePaths(QStringLiteral(TUNELARK_TEST_PROGRAM_DIR) + u'/');
    paths.DataFolder = DataFolder();
    paths.DatabaseFile = Library.Path();
    paths.ArtistImageFolder = DataFolder() + QStringLiteral("image/artist/");
    paths.AlbumImageFolder = DataFolder() + QStringLiteral("image/album/");
    paths.LogFile = DataFolder() + QStringLiteral("Tunelark.log");
    SetPaths(paths);
    WriteFile(paths.ArtistImageFolder + QStringLiteral("1.png"), "png-1");
    WriteFile(paths.ArtistImageFolder + QStringLiteral("3.gif"), "gif-3");
    WriteFile(paths.AlbumImageFolder + QStringLiteral("1.jpg"), "jpg-1");

    const QString web = Web.path();
    WriteFile(web + QStringLiteral("/index.html"), "<html>index</html>");
    WriteFile(web + QStringLiteral("/auth.html"), "<html>sign in</html>");
    WriteFile(web + QStringLiteral("/css/style.css"), "body{}");
    WriteFile(web + QStringLiteral("/js/app.js"), "var a;");
    WriteFile(web + QStringLiteral("/img/album_blank.png"), "png");
    WriteFile(web + QStringLiteral("/img/photo.JPG"), "jpg");
    WriteFile(web + QStringLiteral("/img/photo.jpg"), "jpg");
    WriteFile(web + QStringLiteral("/sound/a.ogg"), "ogg");
    WriteFile(web + QStringLiteral("/sound/a.mp3"), "mp3");
    WriteFile(web + QStringLiteral("/anim.gif"), "gif");
    WriteFile(web + QStringLiteral("/notes.txt"), "txt");

    // Sources come from the library only: no web search.
    TSourceKinds::Instance().SetSearches({});
    Player = std::make_unique<TPlayerFrame>(&Db, TestEngine());
    Player->SetVisible(true);
    Remote = std::make_unique<TRemotePlayer>(Player.get());
    Routes = std::make_unique<TRemoteRoutes>(&Db, Remote.get(),
                                             TStaticFiles(web, {paths.ArtistImageFolder, paths.AlbumImageFolder}));
    Server = std::make_unique<TRemoteServer>(Routes.get(), Remote.get());
    Port = FreePort();
    Server->Start(Port);
}

// The server goes first, so no request can reach routes or a player that is already gone. The
// searches are reset so that other tests see the default searches.
TRemoteTest::~TRemoteTest()
{
    Server.reset();
    Routes.reset();
    Remote.reset();
    Player.reset();
    TSourceKinds::Instance().ResetSearches();
}

std::string TRemoteTest::ArtistImage(const char *name) const
{
    return (Paths().ArtistImageFolder + QLatin1String(name)).toStdString();
}

std::string TRemoteTest::AlbumImage(const char *name) const
{
    return (Paths().AlbumImageFolder + QLatin1String(name)).toStdString();
}

// The check for a current track keeps a stale status from matching when nothing is current.
bool TRemoteTest::WaitStatus(TTrackStatus status, int timeoutMs)
{
    return WaitUntil([&] { return Player->CurrentTrack() && Player->CurrentTrackStatus() == status; }, timeoutMs);
}
