#pragma once

#include "support/Errors.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// A transport failure (refused, timed out, name not resolved, ...). An HTTP error status is no failure.
// The text never carries a secret: addresses in it pass through RedactUrl.
class EHttpError : public EError {
public:
    EHttpError(QString message, int curlCode, bool timedOut)
        : EError(std::move(message)), FCurlCode(curlCode), FTimedOut(timedOut) {}
    int CurlCode() const { return FCurlCode; }
    bool TimedOut() const { return FTimedOut; }

private:
    int FCurlCode;
    bool FTimedOut;
};

struct THttpResponse;

// A reply larger than its request allows (after unpacking), ended before it grew further.
class EHttpReplyTooLarge : public EError {
public:
    using EError::EError;
};

// Reply limits: API replies (XML, JSON, HTML) and pictures.
inline constexpr qint64 ApiReplyLimit = 4 * 1024 * 1024;
inline constexpr qint64 PictureReplyLimit = 32 * 1024 * 1024;

struct THttpRequest {
    QString Url;
    QByteArray Method = "GET";
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    bool FollowRedirects = true;
    int ConnectTimeoutMs = 10000;
    int TimeoutMs = 30000; // the whole request; 0 = no limit (long downloads that report progress)
    // The largest body stored, unpacked (a gzip reply counts as it unpacks); a larger one raises
    // EHttpReplyTooLarge. Not applied to OnData readers, which decide for themselves.
    qint64 MaxBodyBytes = ApiReplyLimit;
    // When set, receives the body in chunks instead of it being stored; returning false ends the
    // transfer early without an error (reading only the first bytes of a stream).
    std::function<bool(const QByteArray &chunk)> OnData;
    // Called once before the first body bytes reach OnData, with the status and headers of the
    // response that carries the body (after redirects): a download learns its size here.
    std::function<void(const THttpResponse &head)> OnHead;
    // Ends the transfer as timed out when no byte arrived for this long; 0 = no such limit.
    int StallTimeoutMs = 0;
};

struct THttpResponse {
    int Status = 0;
    QByteArray Body;
    // Headers of the last response (after redirects), in order.
    QList<QPair<QByteArray, QByteArray>> Headers;
    QString EffectiveUrl;
    // Where a redirect that was not followed points (absolute); empty otherwise.
    QString RedirectUrl;

    // The first header of that name, compared without regard to case; empty when absent.
    QByteArray Header(const QByteArray &name) const;
};

// Blocking HTTP on the caller's thread. Each thread keeps its connections alive between requests (one
// handle per thread, so a service asked again is not connected to again); a request made while the
// thread's handle is busy (from a reader callback) gets a handle of its own. Every request carries the
// User-Agent "Tunelark/<version> ( <contact> )".
class THttpClient {
public:
    static THttpResponse Send(const THttpRequest &request);
    static THttpResponse Get(const QString &url, bool followRedirects = true);
    static THttpResponse Post(const QString &url, const QByteArray &body, const QByteArray &contentType);
};

// Replaces the values of secret parameters (access_token, refresh_token, sk, client_secret, code,
// api_sig, key, api_key, secret, token, Signature, AWSAccessKeyId) with "***" wherever they appear as "name=value" in the text: queries,
// fragments, form bodies or a message quoting them.
QString RedactUrl(const QString &text);

// Closes the calling thread's idle kept-alive connections (a server that waits on them, such as a
// loopback service being stopped, is released at once).
void CloseThreadConnections();
