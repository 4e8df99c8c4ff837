/*
 * Calls library.* methods. GetArtists is an unsigned GET whose reply is kept in Artists, and
 * RemoveArtist is a signed POST of a multipart form; both return the reply's error number.
 */
#include "services/LastFMLibrary.h"

#include "support/UrlUtils.h"

#include <QUuid>

int TLastFMLibrary::GetArtists(const QString &user, int limit, int page)
{
    RequireKey();
    Artists = GetJson(QStringLiteral("library.getArtists&format=json&api_key=") + FApiKey + QStringLiteral("&user=")
                      + UrlEncode(user) + QStringLiteral("&limit=") + QString::number(limit) + QStringLiteral("&page=")
                      + QString::number(page));
    return Code(Artists);
}

int TLastFMLibrary::RemoveArtist(const QString &artist, const QString &sk)
{
    RequireSecret();
    // The signature covers method, artist, api_key and sk; format stays in the address and is not
    // signed.
    TLastFMSignature signature = NewSignature();
    signature.AddMethod(QStringLiteral("library.removeArtist"));
    signature.Add(QStringLiteral("artist"), artist);
    signature.Add(QStringLiteral("api_key"), FApiKey);
    signature.Add(QStringLiteral("sk"), sk);

    // A fresh random UUID in the boundary keeps the boundary from appearing inside the field
    // values.
    const QByteArray boundary = "----TunelarkForm" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;
    const auto field = [&](const char *name, const QString &value, bool text) {
        body += "--" + boundary + "\r\n";
        body += QByteArray("Content-Disposition: form-data; name=\"") + name + "\"\r\n";
        // Only the artist field, which is free text, declares itself UTF-8 plain text.
        if (text)
            body += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n";
        body += "\r\n" + value.toUtf8() + "\r\n";
    };
    field("artist", artist, true);
    field("api_key", FApiKey, false);
    field("sk", sk, false);
    field("api_sig", signature.GetSignature(), false);
    // The closing delimiter adds "--" after the boundary to end the form.
    body += "--" + boundary + "--\r\n";

    const TJsonObject reply = PostJson(QStringLiteral("library.removeArtist&format=json"), body,
                                       "multipart/form-data; boundary=" + boundary);
    return Code(reply);
}
