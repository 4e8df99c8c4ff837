#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// One request as the fake received it.
struct TFakeRequest {
    QString Method;
    QString Path;     // percent-decoded
    QString RawPath;  // as sent, still encoded
    QString RawQuery; // the text after "?", as sent
    QList<QPair<QString, QString>> Query; // decoded ("+" read as a space), in order
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;  // empty for multipart forms: see Form
    QList<QPair<QString, QByteArray>> Form; // fields of a multipart/form-data body
    qint64 ClockMs = 0; // Clock().MonotonicMs() at arrival: the program's (possibly injected) time
    std::chrono::steady_clock::time_point Arrival;

    // First value of a query parameter (exact name); empty when absent.
    QString Param(const QString &name) const;
    bool HasParam(const QString &name) const;
    QByteArray Header(const QByteArray &name) const; // name compared without regard to case
    QByteArray FormField(const QString &name) const;
};

// What a route answers.
struct TFakeReply {
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "text/plain; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> Headers;
    int DelayMs = 0; // real time, before answering (for client time-outs)

    static TFakeReply Text(const QByteArray &body, int status = 200, const QByteArray &contentType = "text/plain; charset=utf-8");
    // A file under tests/fixtures; the content type follows the extension.
    static TFakeReply Fixture(const QString &relativePath, int status = 200);
    static TFakeReply Redirect(const QString &location, int status = 302);
};

using TFakeHandler = std::function<TFakeReply(const TFakeRequest &)>;

// A loopback HTTP service for tests: listens on 127.0.0.1 on a free port in its own threads, answers
// scripted routes and records every request. Unknown routes get 404 with a body naming the route.
class TFakeService {
public:
    TFakeService();
    ~TFakeService();
    TFakeService(const TFakeService &) = delete;
    TFakeService &operator=(const TFakeService &) = delete;

    int Port() const;
    QString BaseUrl() const; // "http://127.0.0.1:<port>"

    // Routes match the method and the decoded path exactly, and every given query parameter
    // (decoded name and value). A later route wins over an earlier one that matches too.
    void Route(const QString &method, const QString &path, const TFakeReply &reply,
               const QList<QPair<QString, QString>> &query = {});
    void Route(const QString &method, const QString &path, TFakeHandler handler,
               const QList<QPair<QString, QString>> &query = {});
    void Fixture(const QString &method, const QString &path, const QString &relativePath,
                 const QList<QPair<QString, QString>> &query = {});
    void ClearRoutes();

    QList<TFakeRequest> Requests() const;
    // Requests to one decoded path, in arrival order.
    QList<TFakeRequest> Requests(const QString &path) const;
    int RequestCount() const;
    TFakeRequest LastRequest() const; // a default request when none arrived
    void ClearRequests();

    static QByteArray ReadFixture(const QString &relativePath);
    static QString FixturePath(const QString &relativePath);
    static QByteArray NotFoundBody(const QString &method, const QString &path);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
