#pragma once

#include "support/Errors.h"
#include "support/StrictJson.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <initializer_list>

enum TLastFMImageSize { lfisSmall, lfisMedium, lfisLarge, lfisExtralarge, lfisMega };

// The reply's name of an image size: "small" ... "mega".
QString LastFMImageSizeName(TLastFMImageSize size);

// The address of the picture of document[owner]["image"] in the first of the sizes that has one (the
// last entry of a size counts); empty when none has, or the reply has no pictures.
QString LastFMImageURL(const TJsonObject &document, const QString &owner, std::initializer_list<TLastFMImageSize> sizes);

// An error reply of the Last.fm API: its "message" and its "error" number.
class ELastFMException : public EError {
public:
    ELastFMException(QString message, int errorCode) : EError(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// The API's MD5 request signature: every signed parameter as name + value, ordered by name, then
// the shared secret.
class TLastFMSignature {
public:
    explicit TLastFMSignature(QString secret) : FSecret(std::move(secret)) {}
    void AddMethod(const QString &value) { Add(QStringLiteral("method"), value); }
    void Add(const QString &name, const QString &value) { FEntries.append({name, value}); }
    // 32 lower-case hexadecimal digits.
    QString GetSignature() const;

private:
    QString FSecret;
    QList<QPair<QString, QString>> FEntries;
};

// Base of the Last.fm sub-clients: the API key and shared secret, and the request plumbing.
// Without a key every operation raises ENotConfigured before any request (signed ones also without a
// secret). Requests are blocking, on the caller's thread.
class TCustomLastFM {
public:
    TCustomLastFM(QString apiKey, QString secret) : FApiKey(std::move(apiKey)), FSecret(std::move(secret)) {}
    virtual ~TCustomLastFM() = default;

    bool IsConfigured() const { return !FApiKey.isEmpty(); }

    // GET method + api_key + format=json + params (a ready query tail starting with "&");
    // an error reply raises ELastFMException.
    TJsonObject Lookup(const QString &method, const QString &params);

protected:
    void RequireKey() const;
    void RequireSecret() const;
    TLastFMSignature NewSignature() const { return TLastFMSignature(FSecret); }

    // methodQuery is everything after "/2.0/?method=".
    QString ApiUrl(const QString &methodQuery) const;
    // The parsed reply. An error document is returned whatever the HTTP status carrying it; another
    // failing status raises EHttpStatusError, a body that is not JSON the parser's EError.
    TJsonObject GetJson(const QString &methodQuery) const;
    TJsonObject PostJson(const QString &methodQuery, const QByteArray &body, const QByteArray &contentType) const;
    // 0 without an "error" member, else its number.
    static int Code(const TJsonObject &reply);

    QString FApiKey;
    QString FSecret;
};
