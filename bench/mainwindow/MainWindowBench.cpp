// Figures of the main window on a generated 10,000-artist, 100,000-track library (see CMakeLists.txt).
//
//   bench_main_window [library folder]      every figure, each window size in a fresh process
//   bench_main_window make <folder>         only writes the library (with pictures) to look at
//
// A run in a fresh process ("window <folder> <W>x<H>") goes through the start-up as the program does
// (library, window, schema, connection, synchronisation, start-up block, radio, show) and measures:
// the time from the process start and from main() to the window's first paint; then each section
// switch and each opening of the left menu as the longest stretch the window thread was busy (a 2 ms
// heartbeat timer, whose longest gap is the longest frame dropped) and the work of the click up to the
// painted result. The memory of the whole program is read from the real program started on the
// library (/proc/<pid>/status) once its window showed and settled.

#include "LibraryGenerator.h"
#include "LibraryPictures.h"

#include "app/LeftMenu.h"
#include "app/MainWindow.h"
#include "app/NavigationBar.h"
#include "player/PlayerFrame.h"
#include "radio/RadioConfig.h"
#include "storage/DB.h"
#include "storage/SchemaUpgrade.h"
#include "storage/SqlConnection.h"
#include "support/Endpoints.h"
#include "support/Paths.h"
#include "views/common/IconButton.h"
#include "views/common/PictureJob.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

double NowMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Milliseconds since the process began (its start time in /proc, in clock ticks since boot).
double SinceProcessStartMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return (boot.tv_sec + boot.tv_nsec / 1e9) * 1000.0 - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

QString Status(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return QString::fromLatin1(line.mid(qstrlen(field))).trimmed();
    return {};
}

double StatusMB(qint64 pid, const char *field)
{
    return Status(pid, field).split(u' ').value(0).toDouble() / 1024.0;
}

void MakeLibrary(const QString &folder)
{
    QDir().mkpath(folder);
    GenerateLibrary(QStringLiteral(TUNELARK_BENCH_BLANK_DB), folder + "data", TLibrarySize{10000, 2, 5});
    WriteLibraryPictures(folder, 10000);
    // New albums for the news: the start-up shows their first page.
    TSqlConnection db(QStringLiteral("shape"), folder + "data");
    db.ExecDirect(QStringLiteral("UPDATE Album SET sync_date='2026-01-10' WHERE id % 50 = 0"));
}

// Every service on a closed port: the start-up's web work fails at once, as offline.
QString OfflineEndpoints(const QString &folder)
{
    const QString path = folder + "endpoints";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (const QString &name : EndpointNames())
        file.write((name + QStringLiteral("=http://127.0.0.1:9\n")).toUtf8());
    return path;
}

// Catches the first paint inside a window and the paints inside a part of it.
class TPaintWatch : public QObject {
public:
    QWidget *Inside = nullptr;
    bool Painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && Inside
            && (watched == Inside || Inside->isAncestorOf(static_cast<QWidget *>(watched))))
            Painted = true;
        return false;
    }
};

// The longest gap between the beats of a 2 ms timer: the longest the window thread was busy.
class THeartbeat : public QObject {
public:
    THeartbeat()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(2);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            const double now = NowMs(FClock);
            Longest = std::max(Longest, now - FLast);
            FLast = now;
        });
    }
    void Start()
    {
        Longest = 0;
        FClock.start();
        FLast = 0;
        FTimer.start();
    }
    double Stop()
    {
        FTimer.stop();
        return Longest;
    }
    double Longest = 0;

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    double FLast = 0;
};

void Wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs one window size in this process and prints its figures.
int RunWindow(const QString &folder, const QSize size, const QElapsedTimer &sinceMain)
{
    QElapsedTimer start;
    start.start();
    TPaths paths = ComputePaths(QCoreApplication::applicationDirPath() + "/");
    paths.DataFolder = folder;
    paths.DatabaseFile = folder + "data";
    paths.ArtistImageFolder = folder + "image/artist/";
    paths.AlbumImageFolder = folder + "image/album/";
    SetPaths(paths);
    {
        TSqlConnection settings(QStringLiteral("size"), paths.DatabaseFile);
        settings.ExecDirect(QStringLiteral("DELETE FROM Settings WHERE key IN ('MainFormWidth', 'MainFormHeight', 'MainFormState')"));
        settings.ExecDirect(QStringLiteral("INSERT INTO Settings (key, value) VALUES ('MainFormWidth', %1), ('MainFormHeight', %2), ('MainFormState', 0)")
                                .arg(size.width())
                                .arg(size.height()));
    }

    // As the program starts: library, window, schema, connection, synchronisation, start-up block, radio.
    TPaintWatch watch;
    qApp->installEventFilter(&watch);
    TDB db(paths.DatabaseFile);
    TfMain window(db);
    UpgradeSchema(paths.DatabaseFile, nullptr);
    db.Connect();
    window.CreateSync();
    window.RunStartupBlock();
    window.CreateRadio(TRadioConfig());
    const double built = NowMs(start);
    watch.Inside = &window;
    window.ShowAsStored();
    while (!watch.Painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::processEvents(); // the paint is flushed once the pass that painted it ends
    std::printf("%dx%d first paint: %.0f ms after the process started, %.0f ms after main(), %.0f ms after the start-up began "
                "(window built in %.0f ms, %d artists)\n",
                size.width(), size.height(), SinceProcessStartMs(), NowMs(sinceMain), NowMs(start), built,
                int(window.Artists().Items().size()));
    std::fflush(stdout);
    Wait(1500);
    TPictureJob::WaitIdle(20000);

    THeartbeat heartbeat;
    // Sections: each switch by its button, round after round.
    QList<double> switchWork, switchGap;
    double sectionGap[4] = {0, 0, 0, 0};
    for (int round = 0; round < 5; ++round)
        for (int section : {1, 2, 3, 0}) {
            heartbeat.Start();
            Wait(20);
            watch.Painted = false;
            watch.Inside = window.CurrentSection()->parentWidget();
            QElapsedTimer work;
            work.start();
            window.NavigationBar()->SectionButton(section)->click();
            while (!watch.Painted)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QCoreApplication::processEvents();
            switchWork << NowMs(work);
            // The pictures of the section shown load on their workers meanwhile.
            Wait(150);
            switchGap << heartbeat.Stop();
            sectionGap[section] = std::max(sectionGap[section], switchGap.last());
        }
    // The left menu: made on the first opening, then slid in over its four frames, and out again.
    QList<double> menuWork, menuGap;
    for (int round = 0; round < 6; ++round) {
        heartbeat.Start();
        Wait(20);
        QElapsedTimer work;
        work.start();
        watch.Painted = false;
        watch.Inside = &window;
        window.MenuButton()->click();
        while (!watch.Painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        menuWork << NowMs(work);
        while (window.LeftMenu()->x() != 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        Wait(60);
        window.MenuState()->Close();
        Wait(300);
        menuGap << heartbeat.Stop();
    }
    auto max = [](const QList<double> &v) { return *std::max_element(v.begin(), v.end()); };
    auto mean = [](const QList<double> &v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    std::printf("%dx%d section switch, click to painted: mean %.1f ms, max %.1f ms; longest busy stretch %.1f ms (%d switches)\n",
                size.width(), size.height(), mean(switchWork), max(switchWork), max(switchGap), int(switchWork.size()));
    std::printf("%dx%d longest busy stretch by section entered: news %.1f, my artists %.1f, radio %.1f, popular %.1f ms\n",
                size.width(), size.height(), sectionGap[0], sectionGap[1], sectionGap[2], sectionGap[3]);
    std::printf("%dx%d left menu, click to first frame painted: first %.1f ms, then mean %.1f ms; longest busy stretch while it slides %.1f ms\n",
                size.width(), size.height(), menuWork.first(), mean(menuWork.mid(1)), max(menuGap));
    std::printf("%dx%d this process after the run: VmRSS %.0f MB, VmHWM %.0f MB\n", size.width(), size.height(),
                StatusMB(QCoreApplication::applicationPid(), "VmRSS:"), StatusMB(QCoreApplication::applicationPid(), "VmHWM:"));
    std::fflush(stdout);
    qApp->removeEventFilter(&watch);
    window.Player()->Stop();
    // The workers are not waited for, as in the program.
    std::fflush(nullptr);
    ::_exit(0);
}

// The real program on the library: its memory once the window showed and settled.
void ProgramMemory(const QString &folder)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TUNELARK_DATA_DIR"), folder);
    env.insert(QStringLiteral("TUNELARK_ENDPOINTS"), folder + "endpoints");
    env.insert(QStringLiteral("TUNELARK_NONINTERACTIVE"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TUNELARK_BENCH_PROGRAM));
    if (!program.waitForStarted(10000)) {
        std::printf("the program did not start\n");
        return;
    }
    for (const int seconds : {5, 15, 30}) {
        Wait(seconds == 5 ? 5000 : 10000 + (seconds == 30 ? 5000 : 0));
        std::printf("the program %2d s after its start: VmRSS %.0f MB, VmHWM %.0f MB, %s threads\n", seconds,
                    StatusMB(program.processId(), "VmRSS:"), StatusMB(program.processId(), "VmHWM:"),
                    qPrintable(Status(program.processId(), "Threads:")));
        std::fflush(stdout);
    }
    program.terminate();
    program.waitForFinished(10000);
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto folderArg = [](QString folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; };
    if (args.size() >= 4 && args[1] == "window") {
        const QStringList size = args[3].split(u'x');
        const QString folder = folderArg(args[2]);
        qputenv("TUNELARK_ENDPOINTS", OfflineEndpoints(folder).toUtf8());
        ReloadEndpoints();
        return RunWindow(folder, QSize(size.value(0).toInt(), size.value(1).toInt()), sinceMain);
    }
    if (args.size() >= 3 && args[1] == "make") {
        MakeLibrary(folderArg(args[2]));
        std::printf("A 10,000-artist, 100,000-track library in %s\n", qPrintable(args[2]));
        return 0;
    }

    QTemporaryDir temp;
    QString folder = args.size() >= 2 ? folderArg(args[1]) : temp.path() + u'/';
    if (!QFile::exists(folder + "data")) {
        QElapsedTimer make;
        make.start();
        MakeLibrary(folder);
        std::printf("library made in %.0f ms: 10,000 artists, 20,000 albums, 100,000 tracks, 8,572 artist pictures\n",
                    NowMs(make));
    }
    OfflineEndpoints(folder);
    for (const QString &size : {QStringLiteral("970x700"), QStringLiteral("1920x1080")})
        for (int run = 0; run < 2; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("window"), folder, size});
            child.waitForFinished(300000);
        }
    ProgramMemory(folder);
    return 0;
}
