#pragma once

#include "support/StrictJson.h"

#include <QSet>
#include <QString>

// Parts of a video that may be asked for; only the snippet is ever requested.
enum TytPart {
    ytp_contentDetails,
    ytp_fileDetails,
    ytp_id,
    ytp_liveStreamingDetails,
    ytp_localizations,
    ytp_player,
    ytp_processingDetails,
    ytp_recordingDetails,
    ytp_snippet,
    ytp_statistics,
    ytp_status,
    ytp_suggestions,
    ytp_topicDetails,
};
using TytParts = QSet<TytPart>;

// The YouTube Data API v3 client: blocking, on the caller's thread, one object per use.
// Failures raise: ENotConfigured without a key (before any request), EHttpError for the transport,
// EHttpStatusError with the service's message for an error reply.
class TYouTube3 {
public:
    // An empty key: the keys store's (the user's, else the build's).
    explicit TYouTube3(QString apiKey = {});

    // "items"[i]."id"."videoId" and "items"[i]."snippet"."title" are what callers read.
    TJsonObject Search(const QString &q, int maxResults, const QString &pageToken = {});
    // "items"[0]."snippet"."title".
    TJsonObject Videos(const TytParts &part, const QString &id);

    static QString BuiltInKey();

private:
    TJsonObject Get(const QString &path, const QString &query);

    QString FAPIKey;
};
