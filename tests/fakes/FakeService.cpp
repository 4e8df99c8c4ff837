/*
 * Runs a cpp-httplib server on a free loopback port with its own threads. Every request of the six
 * registered methods goes to TImpl::Handle, which records it as a TFakeRequest, picks the newest
 * matching route and sends back the handler's TFakeReply. Tests add routes and read requests from
 * their own thread while server threads answer, so Routes and Requests are touched only under
 * Mutex. The constructor returns only once the accept loop runs, which the destructor's stop()
 * depends on.
 */
#include "fakes/FakeService.h"

#include "support/Clock.h"
#include "support/HttpClient.h"

#include <QFile>
#include <QFileInfo>
#include <httplib.h>

#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// The length is passed explicitly, so embedded NUL bytes survive.
QByteArray FromStd(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Only query items read '+' as a space. In a path it stays: "a+b%20c" decodes to "a b c" as a
// query item and to "a+b c" as a path.
QString Decode(QByteArray text, bool plusIsSpace)
{
    if (plusIsSpace)
        text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Goes by the lower-cased suffix, so "Cover.JPG" gets image/jpeg; an unknown or missing suffix
// gets application/octet-stream.
QByteArray ContentTypeFor(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"xml")
        return "application/xml; charset=utf-8";
    if (ext == u"json")
        return "application/json; charset=utf-8";
    if (ext == u"html")
        return "text/html; charset=utf-8";
    if (ext == u"jpg" || ext == u"jpeg")
        return "image/jpeg";
    if (ext == u"png")
        return "image/png";
    if (ext == u"gif")
        return "image/gif";
    if (ext == u"txt")
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

struct TRoute {
    QString Method;
    QString Path;
    QList<QPair<QString, QString>> Query;
    TFakeHandler Handler;

    // Method and decoded path must match exactly. Each route query pair must appear somewhere in
    // the request, in any order and among any extra parameters, so a route with q=x matches
    // "?a=1&q=x".
    bool Matches(const TFakeRequest &r) const
    {
        if (r.Method != Method || r.Path != Path)
            return false;
        for (const auto &q : Query) {
            bool found = false;
            for (const auto &p : r.Query)
                found = found || (p.first == q.first && p.second == q.second);
            if (!found)
                return false;
        }
        return true;
    }
};

} // namespace

// Returns the first occurrence: "?k=1&k=2" gives "1". A bare "?k" gives an empty value just like
// an absent one; HasParam tells them apart.
QString TFakeRequest::Param(const QString &name) const
{
    for (const auto &p : Query) {
        if (p.first == name)
            return p.second;
    }
    return QString();
}

bool TFakeRequest::HasParam(const QString &name) const
{
    for (const auto &p : Query) {
        if (p.first == name)
            return true;
    }
    return false;
}

// Matches case-insensitively, so "content-type" finds "Content-Type".
QByteArray TFakeRequest::Header(const QByteArray &name) const
{
    for (const auto &h : Headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QByteArray TFakeRequest::FormField(const QString &name) const
{
    for (const auto &f : Form) {
        if (f.first == name)
            return f.second;
    }
    return QByteArray();
}

TFakeReply TFakeReply::Text(const QByteArray &body, int status, const QByteArray &contentType)
{
    TFakeReply reply;
    reply.Status = status;
    reply.Body = body;
    reply.ContentType = contentType;
    return reply;
}

TFakeReply TFakeReply::Fixture(const QString &relativePath, int status)
{
    return Text(TFakeService::ReadFixture(relativePath), status, ContentTypeFor(relativePath));
}

TFakeReply TFakeReply::Redirect(const QString &location, int status)
{
    TFakeReply reply = Text(QByteArray(), status);
    reply.Headers.append({"Location", location.toUtf8()});
    return reply;
}

struct TFakeService::TImpl {
    httplib::Server Server;
    std::thread Thread;
    int Port = 0;
    mutable std::mutex Mutex;
    QList<TRoute> Routes;
    QList<TFakeRequest> Requests;

    void Handle(const httplib::Request &req, httplib::Response &res)
    {
        TFakeRequest r;
        // Two arrival times: the program's own clock, which tests may inject, and real steady
        // time.
        r.ClockMs = Clock().MonotonicMs();
        r.Arrival = std::chrono::steady_clock::now();
        r.Method = QString::fromStdString(req.method);
        const QByteArray target = FromStd(req.target);
        // Only the first '?' splits the target, so later ones stay part of the query.
        const qsizetype question = target.indexOf('?');
        const QByteArray rawPath = question < 0 ? target : target.left(question);
        r.RawPath = QString::fromUtf8(rawPath);
        r.Path = Decode(rawPath, false);
        if (question >= 0) {
            const QByteArray rawQuery = target.mid(question + 1);
            r.RawQuery = QString::fromUtf8(rawQuery);
            // Empty items from "&&" or a trailing '&' are skipped. An item without '=' becomes a
            // name with an empty value.
            for (const QByteArray &item : rawQuery.split('&')) {
                if (item.isEmpty())
                    continue;
                const qsizetype eq = item.indexOf('=');
                if (eq < 0)
                    r.Query.append({Decode(item, true), QString()});
                else
                    r.Query.append({Decode(item.left(eq), true), Decode(item.mid(eq + 1), true)});
            }
        }
        for (const auto &h : req.headers)
            r.Headers.append({FromStd(h.first), FromStd(h.second)});
        r.Body = FromStd(req.body);
        for (const auto &f : req.files)
            r.Form.append({QString::fromStdString(f.first), FromStd(f.second.content)});

        TFakeHandler handler;
        {
            // The lock covers only recording and route lookup. The handler runs outside it, so it
            // may call Requests() or other locked members without deadlocking on the non-recursive
            // mutex.
            std::lock_guard lock(Mutex);
            Requests.append(r);
            // The search runs from the newest route, so a later Route overrides an earlier match.
            for (qsizetype i = Routes.size() - 1; i >= 0; --i) {
                if (Routes.at(i).Matches(r)) {
                    handler = Routes.at(i).Handler;
                    break;
                }
            }
        }
        TFakeReply reply;
        if (handler) {
            try {
                reply = handler(r);
            } catch (const std::exception &e) {
                // A throwing handler becomes a 500 whose body carries the exception's text, which
                // the test can see.
                reply = TFakeReply::Text(QByteArray("TFakeService handler failed: ") + e.what(), 500);
            }
        } else {
            reply = TFakeReply::Text(NotFoundBody(r.Method, r.Path), 404);
        }
        // The delay sleeps only the thread answering this request, after the handler has run.
        if (reply.DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.DelayMs));
        res.status = reply.Status;
        for (const auto &h : reply.Headers)
            res.set_header(h.first.toStdString(), h.second.toStdString());
        res.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
    }
};

TFakeService::TFakeService() : FImpl(std::make_unique<TImpl>())
{
    TImpl *impl = FImpl.get();
    // The lambda holds a raw pointer to TImpl. That is sound because the destructor joins the
    // server thread before FImpl is freed.
    const auto handler = [impl](const httplib::Request &req, httplib::Response &res) { impl->Handle(req, res); };
    // The ".*" pattern hands every path to Handle, which does the routing itself.
    impl->Server.Get(".*", handler);
    impl->Server.Post(".*", handler);
    impl->Server.Put(".*", handler);
    impl->Server.Delete(".*", handler);
    impl->Server.Patch(".*", handler);
    impl->Server.Options(".*", handler);
    // Head and body go out in two writes: without NODELAY the body of every reply on a kept-alive
    // connection waits for the client's delayed ACK (40 ms).
    impl->Server.set_tcp_nodelay(true);
    // Binds a free port on loopback only; a result of zero or less means binding failed.
    impl->Port = impl->Server.bind_to_any_port("127.0.0.1");
    if (impl->Port <= 0)
        throw std::runtime_error("TFakeService: no free loopback port");
    // The socket listens from here on: requests queue until the accept loop runs.
    impl->Thread = std::thread([impl] { impl->Server.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs: wait for it, or a quick destruction would hang.
    while (!impl->Server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TFakeService::~TFakeService()
{
    // The test thread's client keeps its connection alive; the server's stop would wait that out.
    CloseThreadConnections();
    // stop() ends listen_after_bind, which lets the join return.
    FImpl->Server.stop();
    if (FImpl->Thread.joinable())
        FImpl->Thread.join();
}

int TFakeService::Port() const
{
    return FImpl->Port;
}

QString TFakeService::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FImpl->Port);
}

void TFakeService::Route(const QString &method, const QString &path, const TFakeReply &reply,
                         const QList<QPair<QString, QString>> &query)
{
    // The reply is copied into the handler, which answers with the same reply each time.
    Route(method, path, [reply](const TFakeRequest &) { return reply; }, query);
}

void TFakeService::Route(const QString &method, const QString &path, TFakeHandler handler,
                         const QList<QPair<QString, QString>> &query)
{
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Routes.append(TRoute{method, path, query, std::move(handler)});
}

void TFakeService::Fixture(const QString &method, const QString &path, const QString &relativePath,
                           const QList<QPair<QString, QString>> &query)
{
    Route(method, path, TFakeReply::Fixture(relativePath), query);
}

void TFakeService::ClearRoutes()
{
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Routes.clear();
}

QList<TFakeRequest> TFakeService::Requests() const
{
    std::lock_guard lock(FImpl->Mutex);
    // Returns a copy, so callers can iterate without holding the lock.
    return FImpl->Requests;
}

QList<TFakeRequest> TFakeService::Requests(const QString &path) const
{
    QList<TFakeRequest> result;
    // Filters a snapshot taken under the lock; later arrivals are not included.
    for (const TFakeRequest &r : Requests()) {
        if (r.Path == path)
            result.append(r);
    }
    return result;
}

int TFakeService::RequestCount() const
{
    std::lock_guard lock(FImpl->Mutex);
    return static_cast<int>(FImpl->Requests.size());
}

TFakeRequest TFakeService::LastRequest() const
{
    std::lock_guard lock(FImpl->Mutex);
    return FImpl->Requests.isEmpty() ? TFakeRequest() : FImpl->Requests.last();
}

void TFakeService::ClearRequests()
{
    std::lock_guard lock(FImpl->Mutex);
    FImpl->Requests.clear();
}

QString TFakeService::FixturePath(const QString &relativePath)
{
    // TUNELARK_TEST_FIXTURES is a string macro given at build time.
    return QStringLiteral(TUNELARK_TEST_FIXTURES) + u'/' + relativePath;
}

QByteArray TFakeService::ReadFixture(const QString &relativePath)
{
    QFile file(FixturePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test fixture " + FixturePath(relativePath).toStdString());
    return file.readAll();
}

QByteArray TFakeService::NotFoundBody(const QString &method, const QString &path)
{
    return "TFakeService: no route for " + method.toUtf8() + ' ' + path.toUtf8();
}
