// Figures of the library views on a generated 10,000-artist library (see CMakeLists.txt).

#include "LibraryGenerator.h"
#include "LibraryPictures.h"

#include "storage/DB.h"
#include "storage/SqlConnection.h"
#include "support/Endpoints.h"
#include "support/Geo.h"
#include "support/Paths.h"
#include "support/ServiceKeys.h"
#include "views/library/ArtistCardFrame.h"
#include "views/library/ArtistCardWidget.h"
#include "views/library/ArtistList.h"
#include "views/library/ArtistTilesView.h"
#include "views/common/PictureJob.h"
#include "support/Clock.h"
#include "views/discover/NewsTab.h"
#include "views/discover/NewsWidget.h"
#include "views/discover/SearchFrame.h"
#include "views/discover/SearchPanel.h"
#include "views/common/ViewServices.h"

#include <httplib.h>
#include <thread>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>

namespace {

// Long names and an artist with 50 albums (the card's figure): id 1.
void ShapeLibrary(const QString &path)
{
    // Opens a separately named connection on the generated file. Every artist id divisible by 97
    // or 89 gets a long Cyrillic or Latin name followed by its id. The second update runs later,
    // so an id divisible by both, such as 8633, ends with the Latin name. Id 1 gets the name and
    // mbid that the card section looks up.
    TSqlConnection db(QStringLiteral("shape"), path);
    db.ExecDirect(QStringLiteral("UPDATE Artist SET name='Оркестр Государственного академического Большого театра ' || id WHERE id % 97 = 0"));
    db.ExecDirect(QStringLiteral("UPDATE Artist SET name='Godspeed You! Black Emperor and the Very Long Name Collective ' || id WHERE id % 89 = 0"));
    db.ExecDirect(QStringLiteral("UPDATE Artist SET name='Аквариум', mbid='aaaaaaaa-1111-2222-3333-444444444444' WHERE id = 1"));
    // The 48 album rows and the bio are wrapped in one transaction, so they commit together.
    db.ExecDirect(QStringLiteral("BEGIN"));
    // Titles and group ids run from 3 to 50. The date column gets 1981 + i % 40, so i = 40 starts
    // again at 1981. The type is 2 when i is a multiple of 9 (i = 0, 9, … 45, six albums), else 3
    // for multiples of 7 (i = 7, 14, … 42, six albums), else 1.
    for (int i = 0; i < 48; ++i)
        db.ExecDirect(QStringLiteral("INSERT INTO Album (id_artist, title, date, id_type, mbid_group) VALUES (1, 'Альбом номер %1', '%2', %3, 'group-%1')")
                          .arg(i + 3)
                          .arg(1981 + i % 40)
                          .arg(i % 9 == 0 ? 2 : i % 7 == 0 ? 3 : 1));
    // Gives artist 1 a bio, so the card has text to lay out besides its albums.
    db.ExecDirect(QStringLiteral("INSERT INTO Bio (id_artist, bio, lang) VALUES (1, 'Советская и российская рок-группа, основанная в 1972 году.', 'eng')"));
    db.ExecDirect(QStringLiteral("COMMIT"));
}

// Summary of one list of millisecond samples; all three stay 0 for an empty list.
struct TStats {
    double Mean = 0, Max = 0, P95 = 0;
};
// Takes the list by value, so sorting leaves the caller's list in its order. The P95 index is size
// * 95 / 100, clamped to the last index. With 10 samples that is index 9 and with 20 it is index
// 19, so for this bench's run counts P95 equals Max.
TStats Stats(QList<double> values)
{
    TStats stats;
    if (values.isEmpty())
        return stats;
    std::sort(values.begin(), values.end());
    // Accumulating from 0.0 keeps the sum in double.
    stats.Mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
    stats.Max = values.last();
    stats.P95 = values.at(std::min<qsizetype>(values.size() - 1, values.size() * 95 / 100));
    return stats;
}

// Elapsed nanoseconds as fractional milliseconds: 1,500,000 ns gives 1.5.
double Ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// CPU time of this thread: on a machine shared with other work, what a paint costs, apart from waits.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds folded into milliseconds: 2 s and 500,000 ns give 2000.5.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Every callback does nothing. The card, search and news views can then be built without the main
// window, and whatever they ask of their host is dropped.
class TNoHost : public ICardHost {
public:
    void ArtistOpen(const TArtistRef &) override {}
    void MyArtistsAdd(int, const QString &, bool, const QString &) override {}
    void MyArtistsSort() override {}
    void MyArtistsDel(int) override {}
    void QueueDownload(TDownloadQueueType, const QString &) override {}
    void StartDownloads() override {}
    void ShowMessage(const QString &) override {}
    void ShowPlayerList() override {}
};

// Sleep returns at once. Once installed with SetClock, any wait made through the clock adds no
// pause to the figures.
class TNoWaitClock : public TClock {
public:
    void Sleep(qint64) override {}
};

// Reads a captured service reply from the fixture folder fixed at build time. If the file cannot
// be opened, the reply is empty.
QByteArray Fixture(const char *path)
{
    QFile file(QStringLiteral(TUNELARK_BENCH_FIXTURES "/") + QString::fromLatin1(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The folder must end with '/', since the database and picture folders are appended to it
// directly. The steps run in order: generation first, then the shaping of that file, then the
// pictures.
QString MakeLibrary(const QString &dataFolder)
{
    QDir().mkpath(dataFolder);
    const QString database = dataFolder + "data";
    GenerateLibrary(QStringLiteral(TUNELARK_BENCH_BLANK_DB), database, TLibrarySize{10000, 2, 5});
    ShapeLibrary(database);
    WriteLibraryPictures(dataFolder, 10000, 20001, 48);
    return database;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // "make FOLDER" only builds a library for running the program against and exits before any
    // measurement.
    if (args.size() >= 3 && args[1] == "make") {
        QString folder = args[2];
        if (!folder.endsWith('/'))
            folder += '/';
        MakeLibrary(folder);
        std::printf("A 10,000-artist library with pictures in %s (TUNELARK_DATA_DIR=%s ./tunelark)\n", qPrintable(folder),
                    qPrintable(folder));
        return 0;
    }

    // The search's services answer at once with captured replies on loopback; every other service is on
    // a closed port, so the card's web blocks fail at once.
    httplib::Server server;
    // Drops Accept-Encoding from each request, so the replies go out unencoded. Returning
    // Unhandled lets the routes below answer as usual. The handler receives the request as const,
    // hence the cast.
    server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
        const_cast<httplib::Request &>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const QByteArray artists = Fixture("musicbrainz/search-artist.xml");
    const QByteArray groups = Fixture("musicbrainz/search-release-group.xml");
    const QByteArray videos = Fixture("youtube/search.list-keywords-videos.json");
    // The handlers capture the fixture arrays by reference; these live in main until the server is
    // stopped and its thread joined at the end.
    server.Get("/ws/2/artist/", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(artists.constData(), size_t(artists.size()), "application/xml");
    });
    server.Get("/ws/2/release-group/", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(groups.constData(), size_t(groups.size()), "application/xml");
    });
    server.Get("/youtube/v3/search", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(videos.constData(), size_t(videos.size()), "application/json");
    });
    // Binds a free loopback port chosen by the system. listen_after_bind blocks, so it runs on its
    // own thread while the Qt work stays on this one.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread([&] { server.listen_after_bind(); });
    TNoWaitClock clock;
    // Reset with SetClock(nullptr) at the end, before this local goes out of scope.
    SetClock(&clock);
    SetServiceKey(QStringLiteral("lastfm-key"), QStringLiteral("bench"));
    SetServiceKey(QStringLiteral("youtube-key"), QStringLiteral("bench"));

    QTemporaryDir temp;
    QFile endpoints(temp.path() + "/endpoints");
    endpoints.open(QIODevice::WriteOnly);
    const QByteArray loopback = "http://127.0.0.1:" + QByteArray::number(port);
    for (const QString &name : EndpointNames())
        endpoints.write((name + u'=' + (name == u"musicbrainz" || name == u"youtube" ? QString::fromLatin1(loopback) : QStringLiteral("http://127.0.0.1:9")) + u'\n').toUtf8());
    endpoints.close();
    // The variable is set before ReloadEndpoints, so the reload reads this file.
    qputenv("TUNELARK_ENDPOINTS", endpoints.fileName().toUtf8());
    ReloadEndpoints();

    // Everything under the temporary folder is removed when temp is destroyed at the end of main.
    const QString dataFolder = temp.path() + "/";
    QElapsedTimer make;
    make.start();
    const QString database = MakeLibrary(dataFolder);
    // The paths point into the generated folder before SetPaths, so the views read this database
    // and these pictures.
    TPaths paths = ComputePaths(QCoreApplication::applicationDirPath() + "/");
    paths.DataFolder = dataFolder;
    paths.DatabaseFile = database;
    paths.ArtistImageFolder = dataFolder + "image/artist/";
    paths.AlbumImageFolder = dataFolder + "image/album/";
    SetPaths(paths);
    std::printf("library made in %.0f ms (10,000 artists, 20,000 albums, pictures)\n", Ms(make));

    // One connection object serves all four sections below.
    TDB db(database);
    db.Connect();

    // ---- "Мои артисты" at 970 x 700 and 1920 x 1080 (the tile area is what the window leaves it)
    for (const QSize size : {QSize(940, 560), QSize(1890, 940)}) {
        TArtistList list;
        TArtistTilesView view(&list);
        view.resize(size);
        view.show();
        // Handles the show and resize before the timers start, so that work stays out of the fill
        // figure.
        QCoreApplication::processEvents();
        QElapsedTimer fill;
        fill.start();
        const double fillCpu0 = ThreadCpuMs();
        // The fill figure covers both the query and the first repaint of the tiles.
        list.Fill(db);
        view.viewport()->repaint();
        const double fillMs = Ms(fill);
        const double fillCpu = ThreadCpuMs() - fillCpu0;

        // A screen of scrolling: the paint of the new screen, before and after the pictures arrived.
        const int screen = view.viewport()->width();
        QList<double> blankPaints, picturePaints, blankCpu, pictureCpu;
        // In each of the 20 steps the same screen is painted twice. The first paint comes right
        // after the scroll; the second comes after the picture jobs have gone idle, so the two
        // lists compare blank tiles with tiles showing pictures.
        for (int i = 1; i <= 20; ++i) {
            view.horizontalScrollBar()->setValue(i * screen);
            QElapsedTimer paint;
            paint.start();
            double cpu = ThreadCpuMs();
            view.viewport()->repaint();
            blankCpu << ThreadCpuMs() - cpu;
            blankPaints << Ms(paint);
            // Lies between the two timed paints and so stays out of both figures.
            TPictureJob::WaitIdle(10000);
            QElapsedTimer again;
            again.start();
            cpu = ThreadCpuMs();
            view.viewport()->repaint();
            pictureCpu << ThreadCpuMs() - cpu;
            picturePaints << Ms(again);
        }
        // End to end in steps of a screen: the pictures held never exceed the visible part plus the margin.
        int maxHeld = 0;
        qint64 maxBytes = 0;
        // The loop also visits position steps * screen, past the maximum, which the scrollbar
        // clamps. For example, maximum 9000 and screen 940 give steps 10 and positions 0 to 9400,
        // the last one clamped to 9000.
        const int steps = view.horizontalScrollBar()->maximum() / screen + 1;
        for (int i = 0; i <= steps; ++i) {
            view.horizontalScrollBar()->setValue(i * screen);
            TPictureJob::WaitIdle(10000);
            // Sampled after each wait, when loading and release for that position have settled.
            maxHeld = std::max(maxHeld, view.PicturesHeld());
            maxBytes = std::max(maxBytes, view.PictureBytes());
        }
        const TMyArtistsGrid grid = view.Grid();
        // Columns reachable from the screen widened by the margin on both sides, plus 2 for the
        // partial columns at each edge. With a step of 200 and a margin of 400, (940 + 800) / 200
        // = 8 and 8 + 2 = 10 columns; times the rows, this gives the tile bound printed beside the
        // measured count.
        const int columnsInReach = (screen + 2 * TArtistTilesView::PictureMargin) / grid.Step() + 2;
        const TStats blank = Stats(blankPaints);
        const TStats pictures = Stats(picturePaints);
        const TStats blankC = Stats(blankCpu);
        const TStats picturesC = Stats(pictureCpu);
        std::printf("\nМои артисты, tile area %dx%d: %d rows of %d px\n", size.width(), size.height(), grid.Rows, grid.Size);
        std::printf("  fill (ArtistSelect of 10,000 rows) + first paint: wall %.1f ms, CPU %.1f ms\n", fillMs, fillCpu);
        std::printf("  paint of one scrolled screen, pictures not yet read: wall mean %.2f ms, p95 %.2f; CPU mean %.2f ms, max %.2f\n",
                    blank.Mean, blank.P95, blankC.Mean, blankC.Max);
        std::printf("  paint of one scrolled screen, pictures shown:       wall mean %.2f ms, p95 %.2f; CPU mean %.2f ms, max %.2f\n",
                    pictures.Mean, pictures.P95, picturesC.Mean, picturesC.Max);
        // Bytes divided by 1048576 give MB.
        std::printf("  pictures held while scrolling end to end: at most %d (bound %d tiles), %.1f MB\n", maxHeld,
                    columnsInReach * grid.Rows, maxBytes / 1048576.0);
    }

    // ---- an artist card of 50 albums, up to its first paint
    {
        TNoHost host;
        QList<double> opens, opensCpu;
        // Each run builds a new frame and widget, so nothing held in the previous ones carries
        // over. Timing stops at the first repaint; the wait for pictures and the deletes come
        // after it.
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer open;
            open.start();
            const double cpu = ThreadCpuMs();
            auto *card = new TArtistCardFrame(&db, nullptr, &host);
            // Must match the mbid, name and id given to artist 1 when the library was shaped.
            card->FMBIDArtist = QStringLiteral("aaaaaaaa-1111-2222-3333-444444444444");
            card->FArtistName = QStringLiteral("Аквариум");
            card->ArtistID = 1;
            card->LoadArtist();
            auto *widget = new TArtistCardWidget(card);
            widget->resize(1500, 940);
            widget->show();
            widget->repaint();
            opens << Ms(open);
            opensCpu << ThreadCpuMs() - cpu;
            TPictureJob::WaitIdle(10000);
            delete widget;
            delete card;
            // Runs the events left queued by the deleted widgets before the next run starts.
            QCoreApplication::processEvents();
        }
        const TStats stats = Stats(opens);
        const TStats cpu = Stats(opensCpu);
        std::printf("\nArtist card with 50 library albums, 1500x940, up to its first paint (10 runs): wall mean %.1f ms, max %.1f;"
                    " CPU mean %.1f ms, max %.1f\n",
                    stats.Mean, stats.Max, cpu.Mean, cpu.Max);
    }

    // ---- a search: from Enter to the results painted in the panel, the services answering at once
    {
        TNoHost host;
        QWidget window;
        window.resize(1200, 900);
        TSearchFrame frame(&db, nullptr, &host);
        TSearchPanel panel(&frame, &window);
        window.show();
        // The slide is finished before any timing, so its animation is not part of the search
        // figure.
        panel.SlideIn();
        panel.FinishSlide();
        QList<double> searches, uiCpu;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer timer;
            timer.start();
            const double cpu0 = ThreadCpuMs();
            // Even runs search the Cyrillic word and odd runs the Latin one.
            frame.Search1(run % 2 ? QStringLiteral("Black Engines") : QStringLiteral("Звёздные"));
            // Polls in event-loop slices of at most 5 ms until the search ends. The replies
            // delivered through the loop are therefore inside the wall figure, and the window
            // thread's work is inside the CPU figure.
            while (frame.Searching())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            panel.repaint();
            searches << Ms(timer);
            uiCpu << ThreadCpuMs() - cpu0;
            TPictureJob::WaitIdle(10000);
        }
        // The worker's part alone: the three requests on loopback, their replies read, the library searched.
        QList<double> worker, workerCpu;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer timer;
            timer.start();
            const double cpu0 = ThreadCpuMs();
            // Called directly on this thread with the same queries as above, so the difference
            // from the first figure is the panel's share.
            RunSearch(db, run % 2 ? QStringLiteral("Black Engines") : QStringLiteral("Звёздные"));
            worker << Ms(timer);
            workerCpu << ThreadCpuMs() - cpu0;
        }
        const TStats workerStats = Stats(worker);
        const TStats workerCpuStats = Stats(workerCpu);
        std::printf("\nSearch worker alone (RunSearch): wall mean %.1f ms, max %.1f; CPU mean %.1f ms, max %.1f\n", workerStats.Mean,
                    workerStats.Max, workerCpuStats.Mean, workerCpuStats.Max);
        const TStats stats = Stats(searches);
        const TStats cpu = Stats(uiCpu);
        std::printf("\nSearch (artists, library LIKE over 10,000 names, release groups, 25 songs; replies on loopback):\n"
                    "  Enter to results painted: wall mean %.1f ms, max %.1f; window thread CPU mean %.1f ms, max %.1f (%d artists,"
                    " %d albums, %d songs)\n",
                    stats.Mean, stats.Max, cpu.Mean, cpu.Max, int(frame.Artists().size()), int(frame.Albums().size()),
                    int(frame.Tracks().size()));
    }

    // ---- the news tab with 1,000 new albums and 500 concerts
    {
        TSqlConnection &main = db.Connection(TDbRole::Main);
        // Marks albums 1 to 1000 as newly synced, with the day part set to 10 + id % 18, so days
        // 10 to 27 occur.
        main.ExecDirect(QStringLiteral("UPDATE Album SET sync_date = '2026-01-' || (10 + id % 18) WHERE id <= 1000"));
        main.ExecDirect(QStringLiteral("BEGIN"));
        // Concerts go to artists 1 to 500. The month is 1 + i % 9 and the day's last digit is i %
        // 10, so i = 9 gives month 01 and day 10. Odd i get latitude 55.75 and even i get 40.0,
        // all with longitude 37.6. The printed count is what NewConcertsItems holds.
        for (int i = 1; i <= 500; ++i)
            main.ExecDirect(QStringLiteral("INSERT INTO Concert (id_artist, title, date, region_lat, region_lng, ticket_url, sync_date) "
                                           "VALUES (%1, 'Концерт %1', '2099-0%2-1%3T19:00:00', %4, 37.6, '', '2026-01-01')")
                                .arg(i)
                                .arg(1 + i % 9)
                                .arg(i % 10)
                                .arg(i % 2 ? 55.75 : 40.0));
        main.ExecDirect(QStringLiteral("COMMIT"));
        TNoHost host;
        QList<double> opens, opensCpu;
        int concerts = 0;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer timer;
            timer.start();
            const double cpu0 = ThreadCpuMs();
            // Tab and widget are new in each run, and both lists are filled before the repaint, so
            // the figure covers loading both and painting them.
            TNewsTab news(&db, &host);
            TNewsWidget widget(&news);
            widget.resize(1500, 940);
            widget.show();
            news.ShowAlbums(0);
            news.ShowConcerts();
            widget.repaint();
            opens << Ms(timer);
            opensCpu << ThreadCpuMs() - cpu0;
            // Overwritten each run; the printed value is the last run's.
            concerts = int(news.NewConcertsItems().size());
            TPictureJob::WaitIdle(10000);
        }
        const TStats stats = Stats(opens);
        const TStats cpu = Stats(opensCpu);
        std::printf("\nNews tab, 1,000 new albums and 500 concerts (%d in the region), opened and painted (10 runs): wall mean %.1f ms,"
                    " max %.1f; CPU mean %.1f ms, max %.1f\n",
                    concerts, stats.Mean, stats.Max, cpu.Mean, cpu.Max);
    }
    SetClock(nullptr);
    // The server is stopped first, so listen_after_bind returns and the join ends before the
    // server is destroyed.
    server.stop();
    serverThread.join();
    return 0;
}
