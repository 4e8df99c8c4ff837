/*
 * Performs blocking HTTP requests with libcurl on the calling thread. Send gets a handle through
 * TCurlHandle (the thread's kept-alive one, or a fresh one while that is busy), sets options from
 * the request and runs the transfer. OnHeader and OnBody share a TTransfer with Send to collect
 * headers, store or stream the body, and carry a reader's exception or a size overrun back out of
 * curl. Afterwards Send raises callback exceptions first, then size and transport failures, and
 * otherwise reads the final status and addresses from the handle.
 */
#include "support/HttpClient.h"

#include "support/BuildConfig.h"

#include <curl/curl.h>
#include <exception>
#include <mutex>

namespace {

// RedactUrl matches these against whole parameter names, ignoring case.
const char *const SecretNames[] = {"access_token", "refresh_token", "sk", "client_secret", "code", "api_sig",
                                   "key", "api_key", "secret", "token", "Signature", "AWSAccessKeyId"};

void GlobalInit()
{
    static std::once_flag once;
    // call_once runs the global setup a single time even when several threads send their first
    // request together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const char *UserAgent()
{
    // Built once from build-time values; the static keeps the returned pointer valid for the whole
    // process.
    static const QByteArray agent = QByteArray("Tunelark/") + TUNELARK_VERSION + " ( " + TUNELARK_CONTACT + " )";
    return agent.constData();
}

// Links one Send call with its two callbacks. StoppedByReader separates a deliberate stop by
// OnData from a failed write, and ReaderError carries a callback's exception past curl's C frames
// so Send can rethrow it.
struct TTransfer {
    const THttpRequest *Request = nullptr;
    THttpResponse *Response = nullptr;
    bool StoppedByReader = false;
    bool HeadSent = false;
    bool TooLarge = false;
    std::exception_ptr ReaderError;
};

size_t OnBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<TTransfer *>(user);
    const size_t bytes = size * count;
    // By the first body chunk, OnHeader has already filled the status and headers of the response
    // that carries the body, so OnHead sees the last response of a redirect chain.
    if (!t->HeadSent) {
        t->HeadSent = true;
        if (t->Request->OnHead) {
            try {
                t->Request->OnHead(*t->Response);
            } catch (...) {
                t->ReaderError = std::current_exception();
                return CURL_WRITEFUNC_ERROR;
            }
        }
    }
    if (!t->Request->OnData) {
        // curl hands the body over unpacked: this bounds a gzip bomb as well as a huge reply.
        if (t->Request->MaxBodyBytes > 0 && t->Response->Body.size() + static_cast<qint64>(bytes) > t->Request->MaxBodyBytes) {
            t->TooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        t->Response->Body.append(data, static_cast<qsizetype>(bytes));
        return bytes;
    }
    try {
        // fromRawData wraps curl's buffer without copying; the chunk is valid only during this
        // call, so a reader that keeps it must copy it.
        if (t->Request->OnData(QByteArray::fromRawData(data, static_cast<qsizetype>(bytes))))
            return bytes;
        t->StoppedByReader = true;
    } catch (...) {
        t->ReaderError = std::current_exception();
    }
    // This return makes curl end the transfer with CURLE_WRITE_ERROR, which Send ignores when the
    // reader asked to stop.
    return CURL_WRITEFUNC_ERROR;
}

size_t OnHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<TTransfer *>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    // Each response of a redirect chain starts with its status line; keep only the last response's headers.
    if (line.startsWith("HTTP/")) {
        // A status line "HTTP/1.1 302 Found" resets the header list and sets status 302; a later
        // "HTTP/2 200" sets 200.
        t->Response->Headers.clear();
        // The final status is read from the handle at the end; OnHead needs it earlier.
        t->Response->Status = line.split(' ').value(1).toInt();
    } else {
        // Lines without a colon, such as the blank line that closes the headers, are dropped;
        // colon > 0 keeps each header name non-empty.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            t->Response->Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return bytes;
}

// The thread's handle: its connection cache keeps the connections to the services alive.
struct TThreadHandle {
    CURL *Handle = nullptr;
    // Set while a Send on this thread uses the handle, so a nested Send from a callback takes a
    // handle of its own.
    bool Busy = false;
    ~TThreadHandle()
    {
        if (Handle)
            curl_easy_cleanup(Handle);
    }
};
thread_local TThreadHandle ThreadHandle;

struct TCurlHandle {
    CURL *Handle = nullptr;
    bool Shared = false;
    curl_slist *Headers = nullptr;
    TCurlHandle()
    {
        if (!ThreadHandle.Busy) {
            if (!ThreadHandle.Handle)
                ThreadHandle.Handle = curl_easy_init();
            Handle = ThreadHandle.Handle;
            if (Handle) {
                curl_easy_reset(Handle); // options only: the live connections stay
                ThreadHandle.Busy = true;
                Shared = true;
            }
            return;
        }
        // A nested request gets a separate handle that is cleaned up with this object; if
        // curl_easy_init fails, Handle stays null and Send throws.
        Handle = curl_easy_init();
    }
    ~TCurlHandle()
    {
        // The shared handle outlives this object, so its pointer to the header list is cleared
        // before the list is freed.
        if (Handle)
            curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, static_cast<curl_slist *>(nullptr));
        curl_slist_free_all(Headers);
        if (Shared)
            ThreadHandle.Busy = false;
        else if (Handle)
            curl_easy_cleanup(Handle);
    }
};

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-';
}

bool IsValueEnd(QChar c)
{
    return c == u'&' || c == u'#' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c.isSpace();
}

} // namespace

void CloseThreadConnections()
{
    // A busy handle is left alone because a transfer runs on it; after closing, the next Send
    // creates a new handle.
    if (ThreadHandle.Handle && !ThreadHandle.Busy) {
        curl_easy_cleanup(ThreadHandle.Handle);
        ThreadHandle.Handle = nullptr;
    }
}

QString RedactUrl(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // A parameter name starts at the beginning or right after a separator.
        if (i == 0 || !IsNameChar(text.at(i - 1))) {
            qsizetype end = i;
            while (end < n && IsNameChar(text.at(end)))
                ++end;
            // A name counts only as a whole run of name characters followed by "=", so "monkey=5"
            // is not taken for "key".
            if (end > i && end < n && text.at(end) == u'=') {
                const QStringView name = QStringView(text).mid(i, end - i);
                bool secret = false;
                for (const char *s : SecretNames)
                    secret = secret || name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
                if (secret) {
                    qsizetype valueEnd = end + 1;
                    // The value runs to the next separator, quote, angle bracket or white space;
                    // for example, "a?sk=abc&x=1" becomes "a?sk=***&x=1".
                    while (valueEnd < n && !IsValueEnd(text.at(valueEnd)))
                        ++valueEnd;
                    out += name;
                    out += QLatin1String("=***");
                    i = valueEnd;
                    continue;
                }
            }
            // Non-secret names are copied whole, so their tails are never checked as names of
            // their own.
            if (end > i) {
                out += QStringView(text).mid(i, end - i);
                i = end;
                continue;
            }
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

QByteArray THttpResponse::Header(const QByteArray &name) const
{
    for (const auto &h : Headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

THttpResponse THttpClient::Send(const THttpRequest &request)
{
    GlobalInit();
    THttpResponse response;
    TTransfer transfer{&request, &response};
    TCurlHandle curl;
    if (!curl.Handle)
        throw EHttpError(QStringLiteral("HTTP client could not be created"), CURLE_FAILED_INIT, false);
    CURL *h = curl.Handle;

    const QByteArray url = request.Url.toUtf8();
    // curl writes its detailed message here; the buffer must stay alive until the transfer
    // returns.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Worker threads: no signals for DNS time-outs (curl's threaded resolver does the job).
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent());
    // Only HTTP and HTTPS are allowed, both for the first request and for every redirect target.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.FollowRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeoutMs));
    if (request.StallTimeoutMs > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // curl measures the stall in whole seconds below 1 byte per second; rounding up, 1500 ms
        // becomes (1500 + 999) / 1000 = 2 s.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((request.StallTimeoutMs + 999) / 1000));
    }
    // An empty string makes curl offer every encoding it supports and unpack the reply, which is
    // why the limit counts unpacked bytes.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    if (!request.OnData && request.MaxBodyBytes > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxBodyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

    const QByteArray method = request.Method.toUpper();
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
        // curl reads the body from request.Body without copying it, and that body stays valid
        // through the transfer; a non-POST method with an empty body sends no body.
        if (method == "POST" || !request.Body.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.Body.constData());
        }
    }

    for (const auto &header : request.Headers)
        curl.Headers = curl_slist_append(curl.Headers, (header.first + ": " + header.second).constData());
    // No "Expect: 100-continue" round trip before larger bodies.
    curl.Headers = curl_slist_append(curl.Headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, curl.Headers);

    const CURLcode result = curl_easy_perform(h);
    // A callback's exception is raised first and unchanged, before curl's write-error result could
    // become an EHttpError.
    if (transfer.ReaderError)
        std::rethrow_exception(transfer.ReaderError);
    if (transfer.TooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        // Whatever was read is let go at once, not kept until the caller is done.
        response.Body = QByteArray();
        throw EHttpReplyTooLarge(RedactUrl(QStringLiteral("HTTP %1 %2 failed: the reply is larger than %3 bytes")
                                               .arg(QString::fromLatin1(request.Method.toUpper()), request.Url)
                                               .arg(request.MaxBodyBytes)));
    }
    // A write error caused by a reader that returned false is a normal end, not a failure.
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && transfer.StoppedByReader)) {
        const QString detail = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        throw EHttpError(RedactUrl(QStringLiteral("HTTP %1 %2 failed: %3")
                                       .arg(QString::fromLatin1(method), request.Url, detail.trimmed())),
                         result, result == CURLE_OPERATION_TIMEDOUT);
    }

    long status = 0;
    // The status is read from the handle, so it is that of the last response even when OnHeader
    // saw earlier ones.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    char *effective = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.EffectiveUrl = QString::fromUtf8(effective);
    char *redirect = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        response.RedirectUrl = QString::fromUtf8(redirect);
    return response;
}

THttpResponse THttpClient::Get(const QString &url, bool followRedirects)
{
    THttpRequest request;
    request.Url = url;
    request.FollowRedirects = followRedirects;
    return Send(request);
}

THttpResponse THttpClient::Post(const QString &url, const QByteArray &body, const QByteArray &contentType)
{
    THttpRequest request;
    request.Url = url;
    request.Method = "POST";
    request.Body = body;
    // An empty content type adds no header; every other setting keeps its request default.
    if (!contentType.isEmpty())
        request.Headers.append({"Content-Type", contentType});
    return Send(request);
}
