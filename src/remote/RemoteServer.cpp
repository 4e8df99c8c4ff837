#include "remote/RemoteServer.h"

#include "remote/ConnectionDeadlines.h"
#include "remote/RemoteParams.h"
#include "remote/RemotePlayer.h"
#include "remote/RemoteRoutes.h"
#include "remote/RemoteWorkers.h"
#include "support/Errors.h"
#include "support/Log.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>

namespace {

// Workers run below the window's priority.
constexpr int WorkerNice = 10;
constexpr size_t ConnectionMemory = 32 * 1024;

// Every connection takes a descriptor (and its deadline a second one): the usual soft limit of 1,024
// would refuse connections long before the server's own limits.
void RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? rlim_t(65536) : std::min<rlim_t>(limit.rlim_max, 65536);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// One event loop per core (a large reply keeps one busy), at most four.
unsigned EventThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

QString Header(MHD_Connection *connection, const char *name)
{
    const char *value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? QString::fromLatin1(value) : QString();
}

QString ClientAddress(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (info->client_addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(info->client_addr)->sin_addr, text, sizeof(text));
    else if (info->client_addr->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(info->client_addr)->sin6_addr, text, sizeof(text));
    return QString::fromLatin1(text);
}

} // namespace

// One request on a connection, from its first line to its answer.
struct TExchange {
    TRemoteServer::TImpl *Impl = nullptr;
    MHD_Connection *Connection = nullptr;
    TRemoteRequest Request;
    QByteArray AcceptEncoding;
    bool HeadersSeen = false;
    bool Dispatched = false;
    std::atomic<bool> Ready{false};
    TRemoteReply Reply; // written by a worker before Ready
};

struct TRemoteServer::TImpl {
    TImpl(TRemoteRoutes *routes, TRemotePlayer *player, const TLimits &limits)
        : Routes(routes), Player(player), Limits(limits), Deadlines(limits.RequestDeadline)
    {
    }

    TRemoteWorkers &WorkersFor(const QString &path)
    {
        switch (TRemoteRoutes::KindOf(path)) {
        case TRouteKind::Player:
            return PlayerWorkers;
        case TRouteKind::Lookup:
            return LookupWorkers;
        case TRouteKind::SignIn:
            return SignInWorkers;
        case TRouteKind::Library:
            break;
        }
        return LibraryWorkers;
    }

    TRemoteRoutes *Routes;
    TRemotePlayer *Player;
    TLimits Limits;
    MHD_Daemon *Daemon = nullptr;
    // Calls on the window's thread are carried out one at a time there; reads waiting together share one.
    TRemoteWorkers PlayerWorkers{8, WorkerNice};
    TRemoteWorkers LibraryWorkers{2, WorkerNice};
    // Concert look-ups wait for a web service.
    TRemoteWorkers LookupWorkers{2, WorkerNice};
    // A password check costs about 0.1 s and 64 MiB on purpose: one at a time, so guesses cannot hold
    // the other workers or stack up memory; the sign-in guard answers held-back guessers before any check.
    TRemoteWorkers SignInWorkers{1, WorkerNice};
    TConnectionDeadlines Deadlines;
    // The last reply made from a read of the player (on the window's thread only).
    quint64 LastReadSerial = 0;
    QString LastReadKey;
    QByteArray LastReadReply;
};

namespace {

void FreeShared(void *holder)
{
    delete static_cast<std::shared_ptr<const TEncodedBody> *>(holder);
}

void FreeBytes(void *holder)
{
    delete static_cast<QByteArray *>(holder);
}

MHD_Result Answer(MHD_Connection *connection, TRemoteReply &reply, const QByteArray &acceptEncoding)
{
    MHD_Response *response;
    if (reply.Shared) {
        // The shared bytes go out as they are, held until the response is done with them.
        const char *encoding = reply.Shared->Choose(acceptEncoding);
        const QByteArray &bytes = reply.Shared->Bytes(encoding);
        auto *holder = new std::shared_ptr<const TEncodedBody>(reply.Shared);
        response = MHD_create_response_from_buffer_with_free_callback_cls(size_t(bytes.size()), const_cast<char *>(bytes.constData()),
                                                                          &FreeShared, holder);
        if (!response) {
            delete holder;
            return MHD_NO;
        }
        if (*encoding)
            MHD_add_response_header(response, "Content-Encoding", encoding);
        if (!reply.Shared->Gzip.isEmpty())
            MHD_add_response_header(response, "Vary", "Accept-Encoding");
    } else {
        auto *holder = new QByteArray(std::move(reply.Body));
        response = MHD_create_response_from_buffer_with_free_callback_cls(size_t(holder->size()), const_cast<char *>(holder->constData()),
                                                                          &FreeBytes, holder);
        if (!response) {
            delete holder;
            return MHD_NO;
        }
    }
    const QByteArray type = reply.ContentType.isEmpty() ? QByteArray(TRemoteRoutes::DefaultContentType) : reply.ContentType;
    MHD_add_response_header(response, "Content-Type", type.constData());
    if (!reply.Location.isEmpty())
        MHD_add_response_header(response, "Location", reply.Location.constData());
    if (!reply.SetCookie.isEmpty())
        MHD_add_response_header(response, "Set-Cookie", reply.SetCookie.constData());
    const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.Status), response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result Refuse(MHD_Connection *connection, int status, const char *text, const char *allow = nullptr)
{
    MHD_Response *response = MHD_create_response_from_buffer(std::strlen(text), const_cast<char *>(text), MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, "Content-Type", TRemoteRoutes::DefaultContentType);
    MHD_add_response_header(response, "Connection", "close");
    if (allow)
        MHD_add_response_header(response, "Allow", allow);
    const MHD_Result queued = MHD_queue_response(connection, unsigned(status), response);
    MHD_destroy_response(response);
    return queued;
}

// The request line as sent: the query is kept raw, for the routes' own reading of it.
void *OnRequestLine(void *cls, const char *uri, MHD_Connection *connection)
{
    auto *exchange = new TExchange;
    exchange->Impl = static_cast<TRemoteServer::TImpl *>(cls);
    exchange->Connection = connection;
    const char *question = uri ? std::strchr(uri, '?') : nullptr;
    if (question)
        exchange->Request.RawQuery = QString::fromLatin1(question + 1);
    // Decoded here rather than by the library, whose text would end at an encoded NUL.
    const QByteArray path = uri ? QByteArray(uri, question ? question - uri : qsizetype(std::strlen(uri))) : QByteArray("/");
    exchange->Request.Path = QString::fromUtf8(QByteArray::fromPercentEncoding(path));
    return exchange;
}

MHD_Result OnRequest(void *cls, MHD_Connection *connection, const char *url, const char *method, const char * /*version*/,
                     const char *upload, size_t *uploadSize, void **context)
{
    auto *impl = static_cast<TRemoteServer::TImpl *>(cls);
    auto *exchange = static_cast<TExchange *>(*context);
    if (!exchange) {
        exchange = static_cast<TExchange *>(OnRequestLine(impl, url, connection));
        *context = exchange;
    }
    if (!exchange->HeadersSeen) {
        exchange->HeadersSeen = true;
        if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "POST") != 0 && std::strcmp(method, "HEAD") != 0)
            return Refuse(connection, 405, "Method Not Allowed", "GET, POST, HEAD");
        // No route takes more; a larger body is refused before it is read.
        const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
        if (length && std::strtoull(length, nullptr, 10) > impl->Limits.BodyBytes)
            return Refuse(connection, 413, "Payload Too Large");
        TRemoteRequest &request = exchange->Request;
        request.Method = method;
        request.CookieHeader = Header(connection, "Cookie").toLatin1();
        request.RemoteAddress = ClientAddress(connection);
        request.Host = Header(connection, "Host");
        request.Origin = Header(connection, "Origin");
        request.FetchSite = Header(connection, "Sec-Fetch-Site").toLatin1().toLower();
        request.ContentType = Header(connection, "Content-Type").toLatin1();
        exchange->AcceptEncoding = Header(connection, "Accept-Encoding").toLatin1();
        return MHD_YES;
    }
    if (*uploadSize != 0) {
        // A body without a length that grows past the limit ends the connection.
        if (size_t(exchange->Request.Body.size()) + *uploadSize > impl->Limits.BodyBytes)
            return MHD_NO;
        exchange->Request.Body.append(upload, qsizetype(*uploadSize));
        *uploadSize = 0;
        return MHD_YES;
    }
    if (exchange->Ready.load(std::memory_order_acquire))
        return Answer(connection, exchange->Reply, exchange->AcceptEncoding);
    if (exchange->Dispatched)
        return MHD_YES;
    exchange->Dispatched = true;
    // The request is complete: its answer may take its time (a large reply to a slow phone).
    impl->Deadlines.Answering(connection);
    // The player's state is read without holding a worker: the polled routes cost one short call on the
    // window's thread for all the requests that wait together.
    int parts = 0, entry = -1;
    const TRemoteParams params(exchange->Request.RawQuery);
    // The artist list, large and asked for often, goes out at once while it is still good.
    if (exchange->Request.Path == QLatin1String("/get_artists")) {
        TRemoteReply reply;
        if (!impl->Routes->Admit(exchange->Request, params, reply))
            return Answer(connection, reply, exchange->AcceptEncoding);
        if ((reply.Shared = impl->Routes->CurrentArtists()))
            return Answer(connection, reply, exchange->AcceptEncoding);
    }
    if (impl->Player && TRemoteRoutes::PlayerRead(exchange->Request.Path, params, parts, entry)) {
        TRemoteReply refusal;
        if (!impl->Routes->Admit(exchange->Request, params, refusal))
            return Answer(connection, refusal, exchange->AcceptEncoding);
        MHD_suspend_connection(connection);
        impl->Player->ReadLater(parts, entry, [exchange](bool ok, const TRemotePlayerView &view) {
            // Requests answered from one read mostly ask the same: the reply is made once (on the window's
            // thread, where every successful read is answered).
            TRemoteServer::TImpl *impl = exchange->Impl;
            const QString key = exchange->Request.Path + u'?' + exchange->Request.RawQuery;
            if (ok && view.Serial == impl->LastReadSerial && key == impl->LastReadKey) {
                exchange->Reply.Body = impl->LastReadReply;
            } else {
                exchange->Reply = TRemoteReply::Text(
                    TRemoteRoutes::PlayerReply(exchange->Request.Path, TRemoteParams(exchange->Request.RawQuery), ok, view));
                if (ok) {
                    impl->LastReadSerial = view.Serial;
                    impl->LastReadKey = key;
                    impl->LastReadReply = exchange->Reply.Body;
                }
            }
            exchange->Ready.store(true, std::memory_order_release);
            MHD_resume_connection(exchange->Connection);
        });
        return MHD_YES;
    }
    MHD_suspend_connection(connection);
    impl->WorkersFor(exchange->Request.Path).Post([exchange](bool run) {
        TRemoteServer::TImpl *impl = exchange->Impl;
        exchange->Reply = run ? impl->Routes->Handle(exchange->Request) : TRemoteReply::Refused(503, "Service Unavailable");
        exchange->Ready.store(true, std::memory_order_release);
        MHD_resume_connection(exchange->Connection);
    });
    return MHD_YES;
}

void OnCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode /*code*/)
{
    auto *impl = static_cast<TRemoteServer::TImpl *>(cls);
    delete static_cast<TExchange *>(*context);
    *context = nullptr;
    impl->Deadlines.Answered(connection);
}

void OnConnection(void *cls, MHD_Connection *connection, void ** /*socketContext*/, MHD_ConnectionNotificationCode code)
{
    auto *impl = static_cast<TRemoteServer::TImpl *>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        impl->Deadlines.Opened(connection, info ? info->connect_fd : -1);
    } else {
        impl->Deadlines.Closed(connection);
    }
}

} // namespace

TRemoteServer::TRemoteServer(TRemoteRoutes *routes, TRemotePlayer *player) : TRemoteServer(routes, player, TLimits()) {}

TRemoteServer::TRemoteServer(TRemoteRoutes *routes, TRemotePlayer *player, TLimits limits)
    : FRoutes(routes), FPlayer(player), FLimits(limits)
{
}

TRemoteServer::~TRemoteServer()
{
    Stop();
}

bool TRemoteServer::Running() const
{
    return FImpl != nullptr;
}

void TRemoteServer::Start(int port, const QString &host)
{
    Stop();
    RaiseDescriptorLimit();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1)
        throw EError(QStringLiteral("Неверный адрес %1").arg(host));
    auto impl = std::make_unique<TImpl>(FRoutes, FPlayer, FLimits);
    if (FPlayer)
        FPlayer->ResumeCalls();
    // Without MHD_OPTION_LISTENING_ADDRESS_REUSE the port is this program's alone: a second server on it
    // fails instead of sharing its requests.
    impl->Daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO, uint16_t(port), nullptr,
        nullptr, &OnRequest, impl.get(),
        MHD_OPTION_SOCK_ADDR, &address,
        MHD_OPTION_THREAD_POOL_SIZE, EventThreads(),
        MHD_OPTION_CONNECTION_LIMIT, unsigned(FLimits.Total),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, unsigned(FLimits.PerAddress),
        MHD_OPTION_LISTEN_BACKLOG_SIZE, unsigned(FLimits.Backlog),
        MHD_OPTION_CONNECTION_TIMEOUT, unsigned(FLimits.IdleSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemory,
        MHD_OPTION_URI_LOG_CALLBACK, &OnRequestLine, impl.get(),
        MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, impl.get(),
        MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, impl.get(),
        MHD_OPTION_END);
    if (!impl->Daemon)
        throw EError(QStringLiteral("Не удалось занять порт %1").arg(port));
    const MHD_DaemonInfo *info = MHD_get_daemon_info(impl->Daemon, MHD_DAEMON_INFO_BIND_PORT);
    FPort = info && info->port ? int(info->port) : port;
    FImpl = std::move(impl);
    WriteLog(QStringLiteral("Remote control server started on port %1").arg(FPort));
}

void TRemoteServer::Stop()
{
    if (!FImpl)
        return;
    if (FPlayer)
        FPlayer->CancelCalls();
    // Every request handed to a worker is answered (or refused) and its connection resumed before the
    // event loop ends.
    FImpl->PlayerWorkers.Stop();
    FImpl->LibraryWorkers.Stop();
    FImpl->LookupWorkers.Stop();
    FImpl->SignInWorkers.Stop();
    MHD_stop_daemon(FImpl->Daemon);
    FImpl.reset();
    WriteLog(QStringLiteral("Remote control server stopped"));
}
