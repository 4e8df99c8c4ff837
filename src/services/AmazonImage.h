#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

// The keys of the Product Advertising API. All three are needed; a build without them is "not configured".
struct TAmazonCredentials {
    QString AccessKey;
    QString Secret;
    QString AssociateTag;

    // The keys store's (the user's, else the build's).
    static TAmazonCredentials Current();
    bool IsComplete() const { return !AccessKey.isEmpty() && !Secret.isEmpty() && !AssociateTag.isEmpty(); }
};

struct TAmazonImageItem {
    QString ImageURL; // the large image
    QString ImageURLSmall;
    int ImageHeight = 0; // of the large image, in pixels
    int ImageWidth = 0;
    QString Artist;
    QString Title;
    QString EAN;
    QString ASIN;
};

// Album covers from a signed ItemSearch in the music index.
class TAmazonImage {
public:
    TAmazonImage() : TAmazonImage(TAmazonCredentials::Current()) {}
    explicit TAmazonImage(TAmazonCredentials credentials) : FCredentials(std::move(credentials)) {}

    bool IsConfigured() const { return FCredentials.IsComplete(); }

    // Fills ImageItems with the found items that have a large image. Raises ENotConfigured without
    // keys (no request is made), EError with the service's message when it rejects the request.
    void LookupImage(const QString &artist, const QString &album);
    // Downloads the item's small or large image and decodes it, whatever its format. The image is owned
    // here and replaced by the next call; it is null when the body cannot be decoded.
    const QImage &GetImage(int index, bool small);

    int ImageCount = 0;
    QList<TAmazonImageItem> ImageItems;

    // The signed request address for a given UTC time.
    QString RequestUrl(const QString &artist, const QString &album, const QDateTime &utc) const;

private:
    TAmazonCredentials FCredentials;
    QImage FImage;
};

// "2016-03-05T07%3A08%3A09Z": the UTC time with its colons already encoded.
QString AmazonTimestamp(const QDateTime &utc);
// Base64 of HMAC-SHA256(text, secret) with "+" and "=" percent-encoded.
QString AmazonSignature(const QString &secret, const QString &textToSign);
