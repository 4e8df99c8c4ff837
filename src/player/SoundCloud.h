#pragma once

#include "support/StrictJson.h"

#include <QString>

// A /tracks reply: a list of tracks or a single one.
struct TSoundCloudReply {
    bool IsArray = false;
    TJsonArray Array;
    TJsonObject Object;
};

// The SoundCloud API client: blocking, on the caller's thread, one object per use. Replies are read
// as UTF-8 once, so titles come out as the service wrote them.
class TSoundCloud {
public:
    static constexpr const char *ClientIdEmpty = "SoundCloud ClientID is empty";

    // An empty id: the keys store's (the user's, else the build's).
    explicit TSoundCloud(QString clientId = {});

    // "/tracks[/id[/subresources]]?client_id=...[&filters]". filters is query text such as
    // "q=" + UrlEncode(text) + "&limit=10"; blanks and non-ASCII letters left in it are escaped.
    TSoundCloudReply Tracks(const QString &id = {}, const QString &subresources = {}, const QString &filters = {});
    // The object behind a page address, following redirects: "stream_url", "id", "title".
    TJsonObject Resolve(const QString &url);

    QString ClientId() const { return FClientID; }
    static QString BuiltInClientId();

private:
    QString FClientID;
};
