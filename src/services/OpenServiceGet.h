#pragma once

#include "support/HttpClient.h"

#include <QString>

// GET of an open web service (Wikidata, Commons, Wikipedia, Deezer, ...) by its endpoint name, in the
// service's turn (support/RequestSpacing.h): 10 s to connect, 20 s in all, at most maxBytes of reply.
// A transport failure raises EHttpError, a status outside 200-299 EHttpStatusError (the caller decides
// what a 404 means); every address in a message is redacted.
THttpResponse OpenServiceGet(const QString &service, const QString &url, qint64 maxBytes = ApiReplyLimit);
