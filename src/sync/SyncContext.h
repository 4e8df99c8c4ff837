#pragma once

#include "services/LastFM.h"
#include "sync/SyncViews.h"

#include <QObject>
#include <QPointer>
#include <functional>

class TAccountTokens;
class TArtistIdentification;
class TDB;
class TDownloadQueue;

// What the synchronisation work needs from the program: the data module, the download queue to wake
// after queueing, and the views to hand results to. A view pointer may be null (nobody shows it);
// Ui is the object whose thread runs the views (the main window), null when there is none.
struct TSyncContext {
    TDB *DB = nullptr;
    TDownloadQueue *Queue = nullptr;
    // The background identification of artists imported by their tags; null: none runs.
    TArtistIdentification *Identification = nullptr;
    QPointer<QObject> Ui;
    IArtistTilesView *Artists = nullptr;
    INewsView *News = nullptr;
    ITrayNotifier *Tray = nullptr;
    IAlbumsView *Albums = nullptr;
    IChartsView *Charts = nullptr;
    // The connected accounts' tokens (the remote sources); null: none connected.
    TAccountTokens *Tokens = nullptr;
    // The Last.fm key and secret; empty: the keys store's (support/ServiceKeys.h).
    QString LastFMApiKey;
    QString LastFMSecret;

    // Runs fn on the user-interface thread and waits for it. False, without running fn, when there is
    // no user interface (any more).
    bool HandBack(const std::function<void()> &fn) const;
    // Wakes the download worker, when there is a queue.
    void StartDownloads() const;
    // Wakes the identification, when there is one.
    void StartIdentification() const;
    TLastFM NewLastFM() const;
};
