/*
 * Builds a signed ItemSearch address, sends it, turns the XML reply into TAmazonImageItem entries,
 * and downloads a chosen item's picture on demand. RequestUrl sorts the query parameters and puts
 * the access key in front. It then signs the method, lowercased host, path and query with
 * HMAC-SHA256 using the secret, and appends the encoded signature. LookupImage empties ImageItems
 * and ImageCount first, so a failed lookup leaves them empty. GetImage indexes into that list and
 * keeps the decoded picture in FImage.
 */
#include "services/AmazonImage.h"

#include "services/ServiceErrors.h"
#include "services/ServiceHttp.h"
#include "support/ServiceKeys.h"
#include "support/Endpoints.h"
#include "support/TimeUtils.h"
#include "support/UrlUtils.h"
#include "support/XmlReader.h"

#include <QMessageAuthenticationCode>
#include <algorithm>

namespace {

// The service re-encodes values by RFC 3986 before checking the signature, and that keeps "~".
QString Rfc3986(const QString &text)
{
    QString encoded = UrlEncode(text);
    encoded.replace(QLatin1String("%7E"), QLatin1String("~"));
    return encoded;
}

TXmlNode DocumentElement(const QByteArray &body)
{
    // Falls back to a default TXmlNode when parsing yields no root element.
    const QList<TXmlNode> roots = ParseXml(body).Children();
    return roots.isEmpty() ? TXmlNode() : roots.first();
}

} // namespace

TAmazonCredentials TAmazonCredentials::Current()
{
    return TAmazonCredentials{ServiceKey(QStringLiteral("amazon-access-key")), ServiceKey(QStringLiteral("amazon-secret")),
                              ServiceKey(QStringLiteral("amazon-tag"))};
}

QString AmazonTimestamp(const QDateTime &utc)
{
    const QDateTime t = utc.toUTC();
    const QDate d = t.date();
    const QTime tm = t.time();
    // %%3A in the format emits a literal %3A, because the timestamp goes into the query without
    // passing through Rfc3986.
    return QString::asprintf("%.2d-%.2d-%.2dT%.2d%%3A%.2d%%3A%.2dZ", d.year(), d.month(), d.day(), tm.hour(), tm.minute(),
                             tm.second());
}

QString AmazonSignature(const QString &secret, const QString &textToSign)
{
    const QByteArray mac =
        QMessageAuthenticationCode::hash(textToSign.toUtf8(), secret.toUtf8(), QCryptographicHash::Sha256).toBase64();
    QString signature = QString::fromLatin1(mac);
    // Base64 may contain + and =, which a query would misread, so they are percent-encoded;
    // SHA-256 gives 32 bytes, which is 44 Base64 characters ending in one =.
    signature.replace(QLatin1String("+"), QLatin1String("%2B"));
    signature.replace(QLatin1String("="), QLatin1String("%3D"));
    return signature;
}

QString TAmazonImage::RequestUrl(const QString &artist, const QString &album, const QDateTime &utc) const
{
    // Starts with & so that the split yields one name=value piece per parameter; artist, album and
    // tag are encoded before joining.
    const QString params = QStringLiteral("&Service=AWSECommerceService&SearchIndex=Music&Operation=ItemSearch"
                                          "&ResponseGroup=Medium&Artist=")
        + Rfc3986(artist) + QStringLiteral("&Title=") + Rfc3986(album) + QStringLiteral("&ItemPage=1")
        + QStringLiteral("&AssociateTag=") + Rfc3986(FCredentials.AssociateTag) + QStringLiteral("&Timestamp=")
        + AmazonTimestamp(utc) + QStringLiteral("&Version=2009-01-06");
    // Sorting compares whole name=value strings without case, for example Artist=… before
    // AssociateTag=… before ItemPage=1.
    QStringList pieces = params.split(u'&', Qt::SkipEmptyParts);
    std::sort(pieces.begin(), pieces.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    const QString canonical = QStringLiteral("AWSAccessKeyId=") + FCredentials.AccessKey + u'&' + pieces.join(u'&');

    const QString base = Endpoint(QStringLiteral("amazon"));
    const QString host = GetUrlHost(base).toLower();
    // The signed text is the method, the lowercased host and the fixed path on separate lines,
    // then the same canonical query that goes into the address, so the two must stay identical.
    const QString toSign = QStringLiteral("GET\n") + host + QStringLiteral("\n/onca/xml\n") + canonical;
    return base + QStringLiteral("/onca/xml?") + canonical + QStringLiteral("&Signature=")
        + AmazonSignature(FCredentials.Secret, toSign);
}

void TAmazonImage::LookupImage(const QString &artist, const QString &album)
{
    ImageCount = 0;
    ImageItems.clear();
    if (!IsConfigured())
        throw ENotConfigured(QStringLiteral("Amazon"));

    THttpRequest request;
    request.Url = RequestUrl(artist, album, NowUTC());
    const THttpResponse response = ServiceSend(request);
    // For a non-2xx reply, the service's Error/Message is read from the body if it parses;
    // otherwise the detail stays empty, and CheckStatus gets the status with whatever was found.
    if (response.Status < 200 || response.Status >= 300) {
        QString detail;
        try {
            detail = DocumentElement(response.Body).Child(QStringLiteral("Error")).ChildText(QStringLiteral("Message"));
        } catch (const EError &) {
        }
        CheckStatus(response, detail.trimmed());
    }

    const TXmlNode items = DocumentElement(response.Body).Child(QStringLiteral("Items"));
    const TXmlNode req = items.Child(QStringLiteral("Request"));
    // A 2xx reply can still flag the request invalid; its message goes through RedactUrl before
    // being raised.
    if (req.ChildText(QStringLiteral("IsValid")).toLower() == u"false") {
        const QString message = req.Child(QStringLiteral("Errors")).Child(QStringLiteral("Error")).ChildText(QStringLiteral("Message"));
        throw EError(RedactUrl(message));
    }
    for (const TXmlNode &item : items.Children(QStringLiteral("Item"))) {
        const TXmlNode large = item.Child(QStringLiteral("LargeImage"));
        // Items without a filled LargeImage are skipped, so every index of ImageItems has a large
        // image address.
        if (large.Children().isEmpty())
            continue;
        TAmazonImageItem entry;
        entry.ImageURL = large.ChildText(QStringLiteral("URL"));
        entry.ImageURLSmall = item.Child(QStringLiteral("SmallImage")).ChildText(QStringLiteral("URL"));
        entry.ImageHeight = IntOr(large.ChildText(QStringLiteral("Height")), 0);
        entry.ImageWidth = IntOr(large.ChildText(QStringLiteral("Width")), 0);
        const TXmlNode attributes = item.Child(QStringLiteral("ItemAttributes"));
        entry.Artist = attributes.ChildText(QStringLiteral("Artist"));
        entry.Title = attributes.ChildText(QStringLiteral("Title"));
        entry.EAN = attributes.ChildText(QStringLiteral("EAN"));
        entry.ASIN = item.ChildText(QStringLiteral("ASIN"));
        ImageItems.append(entry);
    }
    // Set only after the loop, so ImageCount stays 0 if parsing raises midway.
    ImageCount = static_cast<int>(ImageItems.size());
}

const QImage &TAmazonImage::GetImage(int index, bool small)
{
    // Checked against ImageItems, so before any successful LookupImage every index raises.
    if (index < 0 || index >= ImageItems.size())
        throw EError(QStringLiteral("No Amazon image item %1").arg(index));
    const TAmazonImageItem &item = ImageItems.at(index);
    const QByteArray data = ServicePictureGet(small ? item.ImageURLSmall : item.ImageURL).Body;
    // Decoded by content: an image that cannot be read must not leave the previous cover in place.
    FImage = QImage();
    FImage.loadFromData(data);
    return FImage;
}
