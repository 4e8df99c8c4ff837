#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *out) { *out << '[' << list.join(", ").toStdString() << ']'; }

// Audio and video made by ffmpeg once per test run in a temporary folder.
struct TTestMedia {
    QString Wav;        // 2 s tone
    QString Mp3;        // 2 s tone
    QString Flac;       // 2 s tone
    QString Ogg;        // 2 s tone
    QString Cyrillic;   // "Музыка/Песня.mp3", 2 s, Cyrillic title and artist
    QString LongWav;    // 6 s, 8 kHz mono: small enough to serve cut short
    QString Radio;      // 3 s of 128 kbit/s MP3 that the ICY server loops
    QString Video;      // 2 s of a red picture with sound
    QString Folder;
};

// Made on first use; the test fails when ffmpeg is missing.
const TTestMedia &TestMedia();

inline const QString CyrillicTitle = QStringLiteral("Звезда по имени Солнце");
inline const QString CyrillicArtist = QStringLiteral("Кино");

// Runs the event loop until cond holds or the time is up; returns cond's last value.
bool WaitUntil(const std::function<bool()> &cond, int timeoutMs);
