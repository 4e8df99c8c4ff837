#pragma once

#include "sync/SyncContext.h"
#include "sync/WorkerThreads.h"

#include <QObject>
#include <QString>
#include <atomic>

// The identification of artists imported by the tags of their files (Artist.awaiting_mbid 1), in the
// background, one MusicBrainz search each: a recording search with the title of one of its files. A
// confident match (the first recording, score 100) gives the artist its MBID and queues its discography,
// picture and concerts; without one the artist stays known by its name. Its searches wait at the
// MusicBrainz gate behind what the user looks at and ahead of the discography downloads.
//
// An outage pauses the round: the rest waits for the next pass (Start). A search refused for one
// artist skips it until the next pass. The object lives on the user-interface thread; its signals are
// sent there.
class TArtistIdentification : public QObject {
    Q_OBJECT
public:
    explicit TArtistIdentification(const TSyncContext &context, QObject *parent = nullptr);
    // Stops the round at its next artist and waits for it.
    ~TArtistIdentification() override;

    // Starts a round on a worker of its own unless one runs. Callable from any thread.
    void Start();
    // One round on the calling thread. False when MusicBrainz could not be reached.
    bool RunRound();
    // False on time-out.
    bool WaitIdle(int timeoutMs);
    // The round ends at its next artist; no new one starts.
    void RequestStop() { FStop = true; }

    // Progress of the round: artists done of those to do (0 of 0 when there is nothing to do).
    int Identified() const { return FIdentified.load(); }
    int Total() const { return FTotal.load(); }
    // "Определено 120 из 500 исполнителей" while a round has artists left, else empty.
    static QString ProgressText(int identified, int total);
    QString ProgressText() const { return ProgressText(Identified(), Total()); }

signals:
    // After each artist, and at the start and the end of a round.
    void ProgressChanged(int identified, int total);
    // One artist's search is done: mbid is its new MBID, or empty when it stays known by its name (its
    // tile loses the downloading mark then; with an MBID its discography is queued and the mark stays).
    void ArtistIdentified(int artistId, const QString &mbid);

private:
    enum class TOutcome { Done, Skipped, Unreachable };
    // artistMBID: the MBID given, empty when the artist stays known by its name.
    TOutcome IdentifyOne(int artistId, const QString &name, const QString &title, QString &artistMBID);
    // Artists identified earlier whose discography has arrived without their files being matched to it.
    void ReconcileArrived();
    int Waiting(int afterId);
    void Report(int artistId = 0, const QString &mbid = {}, bool artistDone = false);

    TSyncContext FContext;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FStop{false};
    std::atomic<int> FIdentified{0};
    std::atomic<int> FTotal{0};
    std::atomic<int> FLastId{0}; // the last artist the round took
    TWorkerThreads FWorkers;
};
