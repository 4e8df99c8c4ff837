#pragma once

// What the benchmarks that play need: the engine without devices, and a wait that keeps the event
// loop turning.

#include "playback/PlayEngine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>

// Runs the event loop until cond holds or the time is up; returns cond's last value.
inline bool Spin(const std::function<bool()> &cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(10);
    while (!cond() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return cond();
}

// The null sound output and no picture: no device needed.
inline TEngineConfig Headless()
{
    TEngineConfig config;
    config.AudioOutput = "null";
    config.Video = TVideoRenderer::None;
    return config;
}
