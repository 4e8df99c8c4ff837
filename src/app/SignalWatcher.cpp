/*
 * Routes SIGTERM and SIGINT through a socket pair. The handler writes one byte to one end, and a
 * socket notifier on the other end wakes on the event loop, drains the byte and emits
 * TerminationRequested. The pair is shared by the whole process and made once; the destructor
 * restores both signals' default action.
 */
#include "app/SignalWatcher.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the notifier does the rest on the UI thread.
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[0], &byte, 1);
}

} // namespace

TSignalWatcher::TSignalWatcher(QObject *parent) : QObject(parent)
{
    // If socketpair fails, neither notifier nor handler is installed, so the signals keep their
    // default action.
    if (gSignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    FNotifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(gSignalPipe[1], &byte, 1);
        emit TerminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TSignalWatcher::~TSignalWatcher()
{
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}
