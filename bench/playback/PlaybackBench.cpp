// Playback engine figures on the null outputs (no sound device needed):
//   StreamOpenToOpenEvent/<format>: StreamOpen of a local file until the open notification arrives.
//   Mp3PlaybackCpu: process CPU time while a 128 kbit/s stereo MP3 plays, as a share of one core.

#include "../EngineBenchSupport.h"
#include "playback/PlayEngine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>

namespace {

// Points to the temporary folder owned by main, so Media must not be called before main sets it.
QTemporaryDir *Folder = nullptr;

// Files are cached by name only: an existing file is returned as it is, even if the codec or
// length asked for differ. Otherwise, ffmpeg writes a stereo 440 Hz sine at 44.1 kHz of the given
// length, and a timeout or non-zero exit aborts the run.
QString Media(const QString &name, const QStringList &codec, int seconds)
{
    const QString path = Folder->filePath(name);
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                       QString("sine=frequency=440:duration=%1:sample_rate=44100").arg(seconds),
                                       "-ac", "2"} + codec + QStringList{path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        qFatal("ffmpeg could not make %s", qPrintable(path));
    return path;
}


// Process CPU time covers all of the process's threads, including the engine's decoding threads,
// not only the calling one.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One engine serves every iteration; the flag is reset before each open, and the manual time
// covers only the span from StreamOpen to the open notification, leaving StreamClose out.
void StreamOpenToOpenEvent(benchmark::State &state, const QString &file)
{
    TPlayEngine engine(Headless());
    bool opened = false;
    QObject::connect(&engine, &TPlayEngine::StreamOpenEvent, &engine, [&] { opened = true; });
    for (auto _ : state) {
        opened = false;
        QElapsedTimer clock;
        clock.start();
        engine.StreamOpen(file, sfAudio);
        if (!Spin([&] { return opened; }, 10000)) {
            // After an error the loop stops, because a later open could not be measured reliably
            // on an engine in an unknown state.
            state.SkipWithError("no open event");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        engine.StreamClose();
    }
}

void Mp3PlaybackCpu(benchmark::State &state)
{
    const QString file = Media("cpu.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 12);
    for (auto _ : state) {
        // A fresh engine per iteration, so the measurement starts from a newly opened stream.
        TPlayEngine engine(Headless());
        bool opened = false;
        QObject::connect(&engine, &TPlayEngine::StreamOpenEvent, &engine, [&] { opened = true; });
        engine.StreamOpen(file, sfAudio);
        if (!Spin([&] { return opened; }, 10000)) {
            state.SkipWithError("no open event");
            break;
        }
        // Measured once playing, away from the start-up work.
        Spin([&] { return engine.Position() >= 1; }, 5000);
        const double cpuStart = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // The condition never holds, so this keeps the event loop running for the full 8 seconds
        // while playback continues.
        Spin([] { return false; }, 8000);
        const double cpu = CpuSeconds() - cpuStart;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        // A share of one core: 0.4 s of CPU over 8 s of wall time gives 5.
        state.counters["cpu_percent"] = 100.0 * cpu / seconds;
        // Counted from position 1, where measuring began.
        state.counters["played_s"] = engine.Position() - 1;
        engine.StreamClose();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before any engine is created, because Spin runs its event
    // loop.
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    Folder = &folder;
    // The media are made before any benchmark runs, so ffmpeg's work is never timed.
    const QString wav = Media("open.wav", {"-c:a", "pcm_s16le"}, 3);
    const QString mp3 = Media("open.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 3);
    const QString flac = Media("open.flac", {"-c:a", "flac"}, 3);

    benchmark::RegisterBenchmark("StreamOpenToOpenEvent/wav", StreamOpenToOpenEvent, wav)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
    benchmark::RegisterBenchmark("StreamOpenToOpenEvent/mp3", StreamOpenToOpenEvent, mp3)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
    benchmark::RegisterBenchmark("StreamOpenToOpenEvent/flac", StreamOpenToOpenEvent, flac)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
    benchmark::RegisterBenchmark("Mp3PlaybackCpu", Mp3PlaybackCpu)
        ->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
