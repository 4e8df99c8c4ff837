#include "support/RequestSpacing.h"

#include "support/Clock.h"
#include "support/Log.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct TTurn {
    std::mutex Mutex;
    bool HasLast = false;
    const TClock *LastClock = nullptr; // the clock NextMs was read from (tests install others)
    qint64 NextMs = 0;                 // the earliest start of the next request
    QSet<QString> Down; // services of the turn whose last request found them unreachable (logged once)
};

// Wikimedia asks for requests in series at a moderate rate; Deezer allows 50 requests in 5 s;
// ListenBrainz and radio-browser are run by volunteers.
const struct {
    const char *Service;
    const char *Turn;
    qint64 SpacingMs;
} Spacings[] = {
    {"wikidata", "wikimedia", 200},     {"commons", "wikimedia", 200},   {"wikipedia-ru", "wikimedia", 200},
    {"wikipedia-en", "wikimedia", 200}, {"deezer", "deezer", 150},       {"listenbrainz", "listenbrainz", 500},
    {"radio-browser", "radio-browser", 250},
};

constexpr qint64 LongestRetryAfterMs = 120000;

TTurn *TurnOf(const QString &service, qint64 &spacing)
{
    static std::mutex mapMutex;
    static std::map<QString, std::unique_ptr<TTurn>> turns;
    for (const auto &s : Spacings) {
        if (service == QLatin1String(s.Service)) {
            spacing = s.SpacingMs;
            std::lock_guard lock(mapMutex);
            auto &turn = turns[QLatin1String(s.Turn)];
            if (!turn)
                turn = std::make_unique<TTurn>();
            return turn.get();
        }
    }
    return nullptr;
}

// An outage is logged once when it begins and once when it ends, not at every request meanwhile.
void MarkDown(TTurn &turn, const QString &service, const QString &message)
{
    if (turn.Down.contains(service))
        return;
    turn.Down.insert(service);
    WriteLog(service + QStringLiteral(" unreachable: ") + message);
}

void MarkUp(TTurn &turn, const QString &service)
{
    if (!turn.Down.remove(service))
        return;
    WriteLog(service + QStringLiteral(" answers again"));
}

} // namespace

qint64 ServiceSpacingMs(const QString &service)
{
    for (const auto &s : Spacings) {
        if (service == QLatin1String(s.Service))
            return s.SpacingMs;
    }
    return 0;
}

THttpResponse SpacedSend(const QString &service, const THttpRequest &request)
{
    qint64 spacing = 0;
    TTurn *turn = TurnOf(service, spacing);
    if (!turn)
        return THttpClient::Send(request);
    // Held across the request: two threads never both see the old time and go at once.
    std::lock_guard lock(turn->Mutex);
    // A time read from another clock says nothing about this one.
    if (turn->HasLast && turn->LastClock == &Clock()) {
        const qint64 wait = turn->NextMs - Clock().MonotonicMs();
        if (wait > 0)
            Clock().Sleep(std::min(wait, LongestRetryAfterMs + spacing));
    }
    turn->LastClock = &Clock();
    qint64 extra = 0;
    try {
        THttpResponse response = THttpClient::Send(request);
        if (response.Status == 429 || response.Status == 503) {
            bool ok = false;
            const qint64 seconds = response.Header("Retry-After").trimmed().toLongLong(&ok);
            if (ok && seconds > 0)
                extra = std::min(seconds * 1000, LongestRetryAfterMs);
        }
        turn->NextMs = Clock().MonotonicMs() + spacing + extra;
        turn->HasLast = true;
        if (response.Status >= 500 || response.Status == 429 || response.Status == 408)
            MarkDown(*turn, service, QStringLiteral("HTTP %1").arg(response.Status));
        else
            MarkUp(*turn, service);
        return response;
    } catch (const EError &e) {
        turn->NextMs = Clock().MonotonicMs() + spacing;
        turn->HasLast = true;
        if (dynamic_cast<const EHttpError *>(&e))
            MarkDown(*turn, service, e.Message());
        throw;
    }
}
