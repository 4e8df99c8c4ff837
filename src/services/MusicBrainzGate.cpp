#include "services/MusicBrainzGate.h"

#include "services/ServiceHttp.h"
#include "support/Clock.h"
#include "support/Endpoints.h"
#include "support/XmlReader.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

thread_local TMusicBrainzPriority tPriority = TMusicBrainzPriority::User;

struct TWaiter {
    int Priority;
    quint64 Ticket;
};

// The gate's state, under gGateMutex.
std::mutex gGateMutex;
std::condition_variable gGateChanged;
std::vector<TWaiter> gWaiting;
quint64 gNextTicket = 0;
bool gSending = false;  // a request is on its way
bool gSpacing = false;  // the first waiter sleeps out the spacing
bool gHasLast = false;
qint64 gLastMs = 0;
quint64 gAnswers = 0; // answered requests so far

bool IsFirst(quint64 ticket)
{
    const auto first = std::min_element(gWaiting.begin(), gWaiting.end(), [](const TWaiter &a, const TWaiter &b) {
        return a.Priority != b.Priority ? a.Priority < b.Priority : a.Ticket < b.Ticket;
    });
    return first != gWaiting.end() && first->Ticket == ticket;
}

// Waits until this ticket is the first of the waiting requests, nothing is being sent and the spacing
// since the last answer has passed. The first waiter sleeps out the spacing alone; when a request of a
// higher priority came meanwhile, it goes instead, at once.
void WaitForTurn(std::unique_lock<std::mutex> &lock, quint64 ticket)
{
    // Answers seen when this waiter last slept out the spacing: if none came since, it has waited enough.
    quint64 sleptAfter = ~quint64(0);
    for (;;) {
        gGateChanged.wait(lock, [ticket] { return !gSending && !gSpacing && IsFirst(ticket); });
        if (gHasLast && sleptAfter != gAnswers) {
            const qint64 elapsed = Clock().MonotonicMs() - gLastMs;
            // A negative elapsed time means another clock was installed: wait the full spacing.
            if (elapsed < 0 || elapsed < MusicBrainzSpacingMs) {
                gSpacing = true;
                sleptAfter = gAnswers;
                lock.unlock();
                try {
                    Clock().Sleep(elapsed < 0 ? MusicBrainzSpacingMs : MusicBrainzSpacingMs - elapsed);
                } catch (...) {
                    lock.lock();
                    gSpacing = false;
                    gGateChanged.notify_all();
                    throw;
                }
                lock.lock();
                gSpacing = false;
                gGateChanged.notify_all();
                continue;
            }
        }
        return;
    }
}

// The first <text> of the service's <error> document, if the body is one.
QString ErrorText(const QByteArray &body)
{
    try {
        const TXmlNode root = ParseXml(body).Child(QStringLiteral("error"));
        return root.ChildText(QStringLiteral("text")).trimmed();
    } catch (const EError &) {
        return QString();
    }
}

THttpResponse Fetch(const QString &pathAndQuery, int connectTimeoutMs, int timeoutMs)
{
    THttpRequest request;
    request.Url = Endpoint(QStringLiteral("musicbrainz")) + pathAndQuery;
    request.ConnectTimeoutMs = connectTimeoutMs;
    request.TimeoutMs = timeoutMs;
    return ServiceSend(request);
}

QByteArray Checked(const THttpResponse &response)
{
    if (response.Status < 200 || response.Status >= 300)
        CheckStatus(response, ErrorText(response.Body));
    return response.Body;
}

} // namespace

TMusicBrainzPriorityScope::TMusicBrainzPriorityScope(TMusicBrainzPriority priority) : FPrevious(tPriority)
{
    tPriority = priority;
}

TMusicBrainzPriorityScope::~TMusicBrainzPriorityScope()
{
    tPriority = FPrevious;
}

TMusicBrainzPriority MusicBrainzPriority()
{
    return tPriority;
}

QByteArray MusicBrainzSpacedGet(const QString &pathAndQuery)
{
    std::unique_lock lock(gGateMutex);
    const quint64 ticket = gNextTicket++;
    gWaiting.push_back({int(tPriority), ticket});
    try {
        WaitForTurn(lock, ticket);
    } catch (...) {
        std::erase_if(gWaiting, [ticket](const TWaiter &w) { return w.Ticket == ticket; });
        gGateChanged.notify_all();
        throw;
    }
    std::erase_if(gWaiting, [ticket](const TWaiter &w) { return w.Ticket == ticket; });
    gSending = true;
    lock.unlock();

    THttpResponse response;
    try {
        // 10 s to connect, then 10 s for the answer.
        response = Fetch(pathAndQuery, 10000, 20000);
    } catch (...) {
        // A request that never reached the service does not hold the next one up.
        lock.lock();
        gSending = false;
        gGateChanged.notify_all();
        throw;
    }
    lock.lock();
    // Every answered request counts, errors included: a 503 is the service asking for the spacing.
    gLastMs = Clock().MonotonicMs();
    gHasLast = true;
    ++gAnswers;
    gSending = false;
    gGateChanged.notify_all();
    lock.unlock();
    return Checked(response);
}

QByteArray MusicBrainzGet(const QString &pathAndQuery)
{
    return Checked(Fetch(pathAndQuery, 10000, 30000));
}

int MusicBrainzGateWaiting()
{
    std::lock_guard lock(gGateMutex);
    return int(gWaiting.size());
}
