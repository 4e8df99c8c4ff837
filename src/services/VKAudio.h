#pragma once

#include "services/VKAuthorize.h"
#include "support/StrictJson.h"

#include <QString>

enum TVKAudioSearchSort { vkasDate = 0, vkasDuration = 1, vkasPopularity = 2 };

// The audio methods of the VK API. Blocking, on the caller's thread; every reply is checked for VK's
// error document (EVKException). Empty optional arguments are left out of the request.
class TVKAudio {
public:
    explicit TVKAudio(QString accessToken = QString()) : AccessToken(std::move(accessToken)) {}

    TJsonObject Get(const QString &ownerId, const QString &albumId = {}, const QString &audioIds = {},
                    const QString &needUser = {}, const QString &offset = {}, const QString &count = {});
    // audios: owner id, "_", audio id; several joined by ",". The reply's "response" is an array.
    TJsonObject GetById(const QString &audios);
    TJsonObject Search(const QString &q, bool autoComplete, bool lyrics, bool performerOnly, TVKAudioSearchSort sort,
                       bool searchOwn, int offset, int count);
    TJsonObject GetAlbums(const QString &ownerId = {}, const QString &offset = {}, const QString &count = {});
    QString GetLyrics(const QString &lyricsId);
    int GetCount(const QString &ownerId);
    void DeleteAlbum(const QString &albumId);

    QString AccessToken;

private:
    TJsonObject Call(const QString &methodQuery) const;
};

// The VK client a caller creates for its task: the sign-in state and the audio methods.
class TVK {
public:
    TVKAuthorize Authorize;
    TVKAudio Audio;
};
