/*
 * Holds a screen saver inhibition over D-Bus for as long as the owner wants it. SetWanted drives
 * Inhibit and Release. Inhibit sends an asynchronous call, and its reply, handled later on the
 * object's thread, either stores the cookie or hands it straight back if the wish was dropped
 * meanwhile. FPending blocks a second request while one is in flight, and a nonzero FCookie means
 * the inhibition is held.
 */
#include "desktop/ScreenSaverInhibitor.h"

#include "support/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

TScreenSaverInhibitor::TScreenSaverInhibitor(const QDBusConnection &bus, QObject *parent) : QObject(parent), FBus(bus) {}

TScreenSaverInhibitor::~TScreenSaverInhibitor()
{
    FWanted = false;
    Release();
}

void TScreenSaverInhibitor::SetWanted(bool wanted)
{
    FWanted = wanted;
    // A held cookie or a request still in flight means there is nothing to send. After an error
    // reply both are clear, so the next call tries again.
    if (wanted && FCookie == 0 && !FPending)
        Inhibit();
    else if (!wanted)
        Release();
}

void TScreenSaverInhibitor::Inhibit()
{
    if (!FBus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                       QString::fromLatin1(Service), QStringLiteral("Inhibit"));
    call << QStringLiteral("Tunelark") << QStringLiteral("Видео на весь экран");
    FPending = true;
    auto *watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        FPending = false;
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            // A service that is missing or failing is logged once per object, even if every retry
            // fails.
            if (!FMissingLogged) {
                FMissingLogged = true;
                WriteLog(QStringLiteral("Screen saver not inhibited: ") + reply.error().message());
            }
            return;
        }
        FCookie = reply.value();
        // A zero cookie counts as not held, so it is kept without a signal.
        if (FCookie == 0)
            return;
        // Given up while the answer was on its way.
        if (!FWanted) {
            Release();
            return;
        }
        emit InhibitedChanged(true);
    });
}

void TScreenSaverInhibitor::Release()
{
    if (FCookie == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(Path),
                                                       QString::fromLatin1(Service), QStringLiteral("UnInhibit"));
    call << FCookie;
    // Cleared before the call is sent, so Inhibited() turns false at once and a second Release
    // does nothing.
    FCookie = 0;
    FBus.asyncCall(call);
    emit InhibitedChanged(false);
}
