/*
 * Builds a shared set of short audio and video files with the ffmpeg command-line tool the first
 * time a test asks for them. It also gives a polling helper that runs the Qt event loop until a
 * condition holds. TestMedia first puts every path of TTestMedia in one temporary folder, then
 * runs Make once per file with a generated lavfi input. The function-local statics keep the folder
 * and the files for the rest of the process. A failed ffmpeg run records a test failure, but the
 * paths are still returned.
 */
#include "TestMedia.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs ffmpeg synchronously with error-only logging and overwrite on. The arguments go in the
// order input, output options, target path. A run that takes longer than 30 s, crashes or exits
// nonzero adds a non-fatal failure with ffmpeg's output, so the calling test carries on.
void Make(const QStringList &input, const QStringList &output, const QString &path)
{
    QProcess ffmpeg;
    // Merging stderr into stdout lets readAll below return the error text.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + input + output + QStringList{path});
    const bool ok = ffmpeg.waitForFinished(30000) && ffmpeg.exitStatus() == QProcess::NormalExit
                    && ffmpeg.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << "ffmpeg could not make " << path.toStdString() << ": "
                      << ffmpeg.readAll().toStdString();
}

// Returns lavfi input arguments for a 440 Hz sine wave. For example, Tone(6, 8000) gives six
// seconds at 8000 samples per second, which is the small LongWav.
QStringList Tone(int seconds, int rate = 22050)
{
    return {"-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1:sample_rate=%2").arg(seconds).arg(rate)};
}

} // namespace

const TTestMedia &TestMedia()
{
    // The folder is static too, so it outlives every test and is removed only when the process
    // exits.
    static QTemporaryDir folder;
    // The lambda runs once, on the first call; later calls return the same paths without running
    // ffmpeg again.
    static TTestMedia media = [] {
        TTestMedia m;
        m.Folder = folder.path() + "/";
        m.Wav = m.Folder + "tone.wav";
        m.Mp3 = m.Folder + "tone.mp3";
        m.Flac = m.Folder + "tone.flac";
        m.Ogg = m.Folder + "tone.ogg";
        // The subfolder is created first so the Cyrillic file's parent exists when ffmpeg writes
        // into it.
        QDir(m.Folder).mkpath(QStringLiteral("Музыка"));
        m.Cyrillic = m.Folder + QStringLiteral("Музыка/Песня.mp3");
        m.LongWav = m.Folder + "long.wav";
        m.Radio = m.Folder + "radio.mp3";
        m.Video = m.Folder + "red.mkv";

        Make(Tone(2), {"-c:a", "pcm_s16le"}, m.Wav);
        Make(Tone(2), {"-c:a", "libmp3lame", "-b:a", "64k"}, m.Mp3);
        Make(Tone(2), {"-c:a", "flac"}, m.Flac);
        Make(Tone(2), {"-c:a", "libvorbis"}, m.Ogg);
        Make(Tone(2), {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "3", "-metadata",
                       "title=" + CyrillicTitle, "-metadata", "artist=" + CyrillicArtist},
             m.Cyrillic);
        Make(Tone(6, 8000), {"-c:a", "pcm_s16le"}, m.LongWav);
        // -write_xing 0 leaves out the Xing header and -id3v2_version 0 leaves out the ID3v2 tag,
        // so the file holds bare MP3 frames.
        Make(Tone(3, 44100), {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"},
             m.Radio);
        // Two lavfi inputs feed this file: a 64x48 red picture at 10 frames per second and a sine
        // tone. -shortest ends the output with the shorter stream.
        Make({"-f", "lavfi", "-i", "color=c=red:s=64x48:d=2:r=10", "-f", "lavfi", "-i", "sine=duration=2"},
             {"-c:v", "mpeg4", "-c:a", "libvorbis", "-shortest"}, m.Video);
        return m;
    }();
    return media;
}

bool WaitUntil(const std::function<bool()> &cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The timer bounds each wait for events so that the deadline is seen.
    QTimer tick;
    tick.start(20);
    while (!cond()) {
        // After the deadline the condition is checked once more, so a change made by the last
        // batch of events still counts.
        if (deadline.hasExpired())
            return cond();
        // WaitForMoreEvents blocks until an event arrives; the 20 ms tick makes sure one arrives
        // at least that often.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
