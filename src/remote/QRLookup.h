#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// Fetches the QR code of an address as a PNG from the QR service on its own thread and hands the
// picture to the user-interface thread. A failure or an empty answer hands nothing. The result is
// dropped when the receiver is gone.
class TQRLookup {
public:
    // The request: "/v1/create-qr-code/?data=<encoded address>&size=<size>x<size>".
    static QString RequestUrl(const QString &address, int size);
    // Starts the request; onImage runs on the receiver's thread.
    static void Start(const QString &address, int size, QObject *receiver, std::function<void(const QImage &)> onImage);
};
