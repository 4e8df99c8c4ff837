#pragma once

#include "services/ServiceErrors.h"
#include "support/HttpClient.h"

#include <QByteArray>
#include <QString>

// Shared request plumbing of the web clients.

// Sends the request; a transport failure raises EHttpError with every secret of the address masked
// (RedactUrl). The status is not checked.
THttpResponse ServiceSend(const THttpRequest &request);

// GET that raises EHttpStatusError for a status outside 200-299; a body larger than maxBytes raises
// EHttpReplyTooLarge.
THttpResponse ServiceGet(const QString &url, int connectTimeoutMs = 10000, int timeoutMs = 30000,
                         qint64 maxBytes = ApiReplyLimit);
// ServiceGet of a picture: the larger limit.
THttpResponse ServicePictureGet(const QString &url);

// Raises EHttpStatusError "HTTP <status>" (+ ": " + detail) unless the status is a success.
void CheckStatus(const THttpResponse &response, const QString &detail = QString());

// True for a failure to reach a web service at all (no connection, a time-out, 408, 429, a 5xx
// answer), as opposed to a reply about the request itself.
bool IsServiceUnreachable(const std::exception &failure);

// A JSON reply whatever its status (an error status may carry the service's error document); a body
// that is not JSON raises the status error, or the parser's when the status was a success.
class TJsonObject;
TJsonObject ParseJsonReply(const THttpResponse &response);
// A text member, empty when absent or null.
QString StrOrEmpty(const TJsonObject &object, const QString &key);

// Strict decimal conversions of reply fields: an optional sign and digits only.
// A failure raises EConvertError "'<text>' is not a valid integer value" (or "floating point").
int StrictInt(const QString &text);
double StrictDouble(const QString &text);
// Lenient form: 0 (or fallback) for anything that is not a decimal integer.
int IntOr(const QString &text, int fallback);

// The file extension of an address (".jpg"), lower-cased, with query and fragment ignored; "" when none.
QString UrlExtension(const QString &url);
