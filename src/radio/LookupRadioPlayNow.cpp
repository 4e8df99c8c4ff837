/*
 * Keeps station tiles' now-playing text and artist picture current. TLookupRadioPlayNow runs a
 * polling loop in a background job; while the tile's status is tsStop, each round takes one of a
 * few process-wide slots and asks the ffinfo tool for the stream's metadata. When the title
 * changes, it fetches the artist's picture and delivers both to the tile. State shared with the
 * owner lives in TShared, which the worker keeps alive through its own shared_ptr.
 * TLookupRadioPlayNowStreamTitle does the picture step once, for a title that is already known.
 */
#include "radio/LookupRadioPlayNow.h"

#include "playback/FFInfo.h"
#include "radio/ArtistPicture.h"
#include "radio/RadioStationItem.h"
#include "support/BackgroundJob.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A view of many stations asks only a few of them at a time: they all start together with the view.
class TLookupSlots {
public:
    // Waits for a free slot; false when stopped first.
    bool Acquire(const std::function<bool()> &stopped)
    {
        std::unique_lock lock(FMutex);
        // The wait runs in 100 ms slices so that a stop is noticed even when no slot is released
        // to send a notify.
        while (FBusy >= TLookupRadioPlayNow::MaxRunning) {
            if (stopped())
                return false;
            FFree.wait_for(lock, std::chrono::milliseconds(100));
        }
        ++FBusy;
        return true;
    }
    void Release()
    {
        {
            std::lock_guard lock(FMutex);
            --FBusy;
        }
        // The notify comes after the lock is dropped, and wakes one waiter because one slot came
        // free.
        FFree.notify_one();
    }

private:
    std::mutex FMutex;
    std::condition_variable FFree;
    int FBusy = 0;
};

TLookupSlots &Slots()
{
    static TLookupSlots instance;
    return instance;
}

} // namespace

struct TLookupRadioPlayNow::TShared {
    explicit TShared(const QString &tool) : FFInfo(tool, TFFInfo::DefaultTimeOutMs) {}
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stopped = false;
    // Written by SetStatus on the owner's thread and read by the worker each round, hence atomic.
    std::atomic_int Status{tsStop};
    std::atomic_int Lookups{0};
    TFFInfo FFInfo;
};

QString TLookupRadioPlayNow::TitleOf(const TJsonObject &reply)
{
    if (reply.IsNull(QStringLiteral("metadata")))
        return QStringLiteral("-");
    const TJsonObject metadata = reply.Obj(QStringLiteral("metadata"));
    const QString title = metadata.IsNull(QStringLiteral("StreamTitle")) ? QString() : metadata.Str(QStringLiteral("StreamTitle")).trimmed();
    return title.isEmpty() ? QStringLiteral("-") : title;
}

TLookupRadioPlayNow::TLookupRadioPlayNow(TRadioStation2Item *owner, const QString &stream, const TRadioConfig &config)
    : FShared(std::make_shared<TShared>(config.FFInfoTool))
{
    QPointer<TRadioStation2Item> tile(owner);
    FJob = std::make_unique<TBackgroundJob>([shared = FShared, tile, stream, config](TJobToken &token) {
        const auto stopped = [&] {
            std::lock_guard lock(shared->Mutex);
            return shared->Stopped;
        };
        // Starts empty; TitleOf never returns an empty string, so the first answer is always
        // delivered, even a "-".
        QString last;
        while (!stopped()) {
            // The playing station's titles come from the player itself.
            if (shared->Status.load() == tsStop) {
                // Acquire returns false only when a stop arrives while all MaxRunning slots are
                // busy.
                if (!Slots().Acquire(stopped))
                    return;
                ++shared->Lookups;
                TJsonObject reply;
                bool answered = false;
                try {
                    reply = shared->FFInfo.GetMetadata(stream);
                    answered = true;
                } catch (const std::exception &) {
                    // A station that does not answer keeps what its tile shows.
                }
                // The slot is released before the picture fetch, so only the tool run counts
                // against the limit.
                Slots().Release();
                try {
                    const QString title = answered ? TitleOf(reply) : last;
                    if (answered && title != last) {
                        last = title;
                        // For "-", or any title without " - ", the artist is empty and the picture
                        // is a null image.
                        const QImage picture = FetchArtistPicture(StreamTitleArtist(title), config.LastFMKey, config.LastFMSecret);
                        token.Deliver([&] {
                            if (tile)
                                tile->ApplyNowPlaying(title, picture);
                        });
                    }
                } catch (const std::exception &) {
                    // A reply of another shape is no title.
                }
            }
            std::unique_lock lock(shared->Mutex);
            // Sleeps for the configured interval and wakes early only when Stopped is set, so a
            // stop between rounds ends the loop at once.
            shared->Wake.wait_for(lock, std::chrono::milliseconds(config.PlayNowIntervalMs), [&] { return shared->Stopped; });
        }
    });
}

TLookupRadioPlayNow::~TLookupRadioPlayNow()
{
    Stop();
}

void TLookupRadioPlayNow::Stop()
{
    {
        std::lock_guard lock(FShared->Mutex);
        // Set under the mutex so that a worker between its predicate check and its wait cannot
        // miss the notify below.
        FShared->Stopped = true;
    }
    FShared->Wake.notify_all();
    FJob->Stop();
    FShared->FFInfo.Cancel();
}

void TLookupRadioPlayNow::SetStatus(TTrackStatus status)
{
    FShared->Status = status;
}

int TLookupRadioPlayNow::Lookups() const
{
    return FShared->Lookups.load();
}

TLookupRadioPlayNowStreamTitle::TLookupRadioPlayNowStreamTitle(TRadioStation2Item *owner, const QString &title,
                                                               const TRadioConfig &config)
{
    QPointer<TRadioStation2Item> tile(owner);
    FJob = std::make_unique<TBackgroundJob>([tile, title, config](TJobToken &token) {
        const QImage picture = FetchArtistPicture(StreamTitleArtist(title), config.LastFMKey, config.LastFMSecret);
        token.Deliver([&] {
            if (tile)
                tile->ApplyNowPlaying(title, picture);
        });
    });
}

TLookupRadioPlayNowStreamTitle::~TLookupRadioPlayNowStreamTitle()
{
    FJob->Stop();
}
