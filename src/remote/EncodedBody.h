#pragma once

#include <QByteArray>
#include <memory>

// A reply body made once and served many times: the bytes as they are and, for a large body, the same
// compressed with gzip and, where it comes out smaller still, brotli. Immutable once made, shared by
// every request that sends it.
struct TEncodedBody {
    QByteArray Plain;
    QByteArray Gzip;   // empty: not worth compressing
    QByteArray Brotli; // empty: not smaller than gzip

    static std::shared_ptr<const TEncodedBody> Make(QByteArray plain);

    // The encoding to send for an Accept-Encoding header: "br", "gzip" or "" (as it is).
    const char *Choose(const QByteArray &acceptEncoding) const;
    const QByteArray &Bytes(const char *encoding) const;

    static QByteArray GzipOf(const QByteArray &bytes);
    static QByteArray BrotliOf(const QByteArray &bytes);
};
