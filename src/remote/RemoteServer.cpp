#include "remote/RemoteServer.h"

#include "remote/RemotePlayer.h"
#include "remote/RemoteRoutes.h"
#include "support/Errors.h"
#include "support/Log.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A thread for every accepted connection, so a slow or idle client never holds up another one.
class TThreadPerConnection : public httplib::TaskQueue {
public:
    static constexpr size_t MaxThreads = 512;
    static constexpr int ConnectionNice = 10;

    void enqueue(std::function<void()> fn) override
    {
        std::unique_lock lock(FMutex);
        Reap();
        // Past the limit, accepting waits for a connection to end.
        FFinished.wait(lock, [&] { return Live() < MaxThreads; });
        Reap();
        auto done = std::make_shared<bool>(false);
        FThreads.push_back({std::thread([this, fn = std::move(fn), done] {
                                // Below the user-interface thread: a flood of requests must not make the
                                // window or the sound stutter.
                                setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), ConnectionNice);
                                fn();
                                std::lock_guard lock(FMutex);
                                *done = true;
                                FFinished.notify_all();
                            }),
                            done});
    }

    void shutdown() override
    {
        std::list<TWorker> threads;
        {
            std::lock_guard lock(FMutex);
            threads.swap(FThreads);
        }
        for (TWorker &worker : threads)
            worker.Thread.join();
    }

private:
    struct TWorker {
        std::thread Thread;
        std::shared_ptr<bool> Done;
    };

    // With FMutex held.
    size_t Live() const
    {
        size_t live = 0;
        for (const TWorker &worker : FThreads)
            live += *worker.Done ? 0 : 1;
        return live;
    }
    void Reap()
    {
        for (auto it = FThreads.begin(); it != FThreads.end();) {
            if (*it->Done) {
                it->Thread.join();
                it = FThreads.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex FMutex;
    std::condition_variable FFinished;
    std::list<TWorker> FThreads;
};

QString QueryOf(const std::string &target)
{
    const size_t question = target.find('?');
    return question == std::string::npos ? QString() : QString::fromLatin1(target.substr(question + 1).c_str());
}

} // namespace

TRemoteServer::TRemoteServer(TRemoteRoutes *routes, TRemotePlayer *player) : FRoutes(routes), FPlayer(player) {}

TRemoteServer::~TRemoteServer()
{
    Stop();
}

bool TRemoteServer::Running() const
{
    return FServer != nullptr;
}

void TRemoteServer::Start(int port, const QString &host)
{
    Stop();
    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new TThreadPerConnection; };
    // Idle keep-alive connections end soon, so that stopping never waits long.
    server->set_keep_alive_timeout(1);
    // Few reconnections: the library's listen backlog is short, and a refused connect waits a second.
    server->set_keep_alive_max_count(1000);
    server->set_read_timeout(5);
    server->set_write_timeout(5);
    TRemoteRoutes *routes = FRoutes;
    server->set_pre_routing_handler([routes](const httplib::Request &req, httplib::Response &res) {
        if (req.method != "GET" && req.method != "POST" && req.method != "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        TRemoteRequest request;
        request.Path = QString::fromUtf8(req.path.data(), qsizetype(req.path.size()));
        request.RawQuery = QueryOf(req.target);
        request.CookieHeader = QByteArray::fromStdString(req.get_header_value("Cookie"));
        request.RemoteAddress = QString::fromStdString(req.remote_addr);
        const TRemoteReply reply = routes->Handle(request);
        res.status = reply.Status;
        if (!reply.Location.isEmpty())
            res.set_header("Location", reply.Location.toStdString());
        if (!reply.SetCookie.isEmpty())
            res.set_header("Set-Cookie", reply.SetCookie.toStdString());
        const QByteArray type = reply.ContentType.isEmpty() ? QByteArray(TRemoteRoutes::DefaultContentType) : reply.ContentType;
        res.set_content(reply.Body.constData(), size_t(reply.Body.size()), type.constData());
        return httplib::Server::HandlerResponse::Handled;
    });
    if (!server->bind_to_port(host.toStdString(), port))
        throw EError(QStringLiteral("Не удалось занять порт %1").arg(port));
    if (FPlayer)
        FPlayer->ResumeCalls();
    FPort = port;
    httplib::Server *raw = server.get();
    FServer = std::move(server);
    FThread = std::thread([raw] { raw->listen_after_bind(); });
    // A stop before the loop runs would be lost: wait until it has taken the socket.
    for (int i = 0; i < 5000 && !raw->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WriteLog(QStringLiteral("Remote control server started on port %1").arg(port));
}

void TRemoteServer::Stop()
{
    if (!FServer)
        return;
    if (FPlayer)
        FPlayer->CancelCalls();
    FServer->stop();
    if (FThread.joinable())
        FThread.join();
    FServer.reset();
    WriteLog(QStringLiteral("Remote control server stopped"));
}
