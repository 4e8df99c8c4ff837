/*
 * Builds the QR service's request address and runs the download on a detached thread. A decoded
 * PNG is passed back through HandBack to the receiver's thread.
 */
#include "remote/QRLookup.h"

#include "support/Endpoints.h"
#include "support/HttpClient.h"
#include "support/Log.h"
#include "support/UiHandBack.h"
#include "support/UrlUtils.h"

#include <thread>

QString TQRLookup::RequestUrl(const QString &address, int size)
{
    return Endpoint(QStringLiteral("qr")) + QStringLiteral("/v1/create-qr-code/?data=") + UrlEncode(address)
        + QStringLiteral("&size=%1x%2").arg(size).arg(size);
}

void TQRLookup::Start(const QString &address, int size, QObject *receiver, std::function<void(const QImage &)> onImage)
{
    // The QPointer becomes null when the receiver is destroyed before the answer arrives, and
    // HandBack is then given that null.
    QPointer<QObject> target(receiver);
    std::thread([address, size, target, onImage = std::move(onImage)] {
        try {
            const THttpResponse response = THttpClient::Get(RequestUrl(address, size));
            // A non-200 status, an empty body or an image that does not decode ends quietly; only
            // exceptions are logged.
            if (response.Status != 200 || response.Body.isEmpty())
                return;
            const QImage image = QImage::fromData(response.Body, "PNG");
            if (image.isNull())
                return;
            HandBack(target.data(), [&] { onImage(image); });
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("QR code error: ") + QString::fromUtf8(e.what()));
        }
    }).detach();
}
