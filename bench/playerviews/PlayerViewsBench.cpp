// The player's widgets on the offscreen platform, the engine on the null outputs:
//   PositionTicks/<views>/<width>: user-interface thread CPU per position change while a 200-second
//     tone plays at 20 times its speed; views 0 is the player alone, 1 with the control in a window of
//     that width, 2 with the panel open under it. The differences are what the widgets cost per tick.
//   CoverChange: a new 1000 x 1000 cover shown (decoding, the blurred background, the repaint).
//   ControlRepaint/<width>: the whole control drawn once; ControlTimesRepaint/<width>: its two times,
//     what a position tick redraws.

#include "../EngineBenchSupport.h"
#include "player/FindArtistMBID.h"
#include "player/PlayerFrame.h"
#include "services/MusicBrainz.h"
#include "views/player/PlayerControl.h"
#include "views/player/PlayerHost.h"
#include "views/player/PlayerPanel.h"
#include "views/player/PlayerViewState.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <memory>
#include <mpv/client.h>

namespace {

QTemporaryDir *Folder = nullptr;

QString Tone()
{
    const QString path = Folder->filePath("tone.mp3");
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=200:sample_rate=22050",
                            "-c:a", "libmp3lame", "-b:a", "32k", "-metadata", "title=Звезда по имени Солнце", "-metadata",
                            "artist=Кино", path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        qFatal("ffmpeg could not make the tone");
    return path;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A window laid out like the main window's top: the header, a section under it, the panel over it.
struct TWindow {
    TWindow(TPlayerFrame *player, int width, bool panelOpen = true)
    {
        Window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(Window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *section = new QWidget(Window.get());
        Host = new TPlayerHost(player, Window.get(), Window.get());
        layout->addWidget(Host->Header());
        layout->addWidget(section, 1);
        Window->resize(width, width * 9 / 16);
        Window->show();
        Host->State()->SetPanelOpen(panelOpen);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<QWidget> Window;
    TPlayerHost *Host = nullptr;
};

void PositionTicks(benchmark::State &state)
{
    const int views = int(state.range(0));
    const int width = int(state.range(1));
    const QString tone = Tone();
    for (auto _ : state) {
        TPlayerFrame player(nullptr, Headless());
        std::unique_ptr<TWindow> window = views > 0 ? std::make_unique<TWindow>(&player, width, views == 2) : nullptr;
        int ticks = 0;
        int last = -1;
        QObject::connect(&player, &TPlayerFrame::DisplayChanged, &player, [&] {
            if (player.TrackPosition() != last) {
                last = player.TrackPosition();
                ++ticks;
            }
        });
        player.SetVisible(true);
        player.SendFiles({tone});
        if (!Spin([&] { return player.CurrentTrackStatus() == tsPlay; }, 10000)) {
            state.SkipWithError("the tone did not start");
            return;
        }
        mpv_set_property_string(player.FFPlay()->Engine()->Handle(), "speed", "20");
        const int start = ticks;
        const double cpu = ThreadCpuSeconds();
        Spin([&] { return player.PlayingTrackIndex() < 0 || player.TrackPosition() >= 195; }, 60000);
        const double used = ThreadCpuSeconds() - cpu;
        const int counted = ticks - start;
        state.SetIterationTime(used);
        state.counters["ticks"] = counted;
        state.counters["us_per_tick"] = counted > 0 ? used * 1e6 / counted : 0;
    }
}

void CoverChange(benchmark::State &state)
{
    const QString first = Folder->filePath("cover1.png");
    const QString second = Folder->filePath("cover2.png");
    for (const QString &path : {first, second}) {
        QImage cover(1000, 1000, QImage::Format_RGB32);
        cover.fill(path == first ? QColor(200, 60, 20) : QColor(20, 60, 200));
        cover.save(path);
    }
    TPlayerFrame player(nullptr, Headless());
    TWindow window(&player, 1920);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        player.SetCover(flip ? first : second);
        window.Host->Panel()->repaint();
    }
}

void ControlRepaint(benchmark::State &state)
{
    TPlayerFrame player(nullptr, Headless());
    TWindow window(&player, int(state.range(0)));
    player.SetTitleLabels(QStringLiteral("Кино - Звезда по имени Солнце"));
    for (auto _ : state)
        window.Host->Control()->repaint();
}

// What a position tick repaints in the control: its two times.
void ControlTimesRepaint(benchmark::State &state)
{
    TPlayerFrame player(nullptr, Headless());
    TWindow window(&player, int(state.range(0)));
    TPlayerControl *control = window.Host->Control();
    const QRegion times = QRegion(control->Layout().TimePassed) + QRegion(control->Layout().TimeRemain);
    for (auto _ : state)
        control->repaint(times);
}

} // namespace

BENCHMARK(PositionTicks)->Args({0, 970})->Args({1, 970})->Args({2, 970})->Args({1, 1920})->Args({2, 1920})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CoverChange)->Unit(benchmark::kMillisecond);
BENCHMARK(ControlRepaint)->Arg(970)->Arg(1920)->Unit(benchmark::kMicrosecond);
BENCHMARK(ControlTimesRepaint)->Arg(970)->Arg(1920)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The song lookup of a playing entry asks no web service here.
    TFindArtistMBID::SetRecordingSearch([](const QString &) { return std::vector<TMBRecording>(); });
    QTemporaryDir folder;
    Folder = &folder;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
