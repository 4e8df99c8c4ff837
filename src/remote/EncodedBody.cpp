/*
 * Builds a reply body's encodings once. Make keeps the plain bytes and, from 1024 bytes up, a gzip
 * copy, plus a brotli copy when brotli comes out smaller. For each request, Choose picks the
 * encoding from the Accept-Encoding header, preferring brotli, and Bytes returns the matching
 * buffer. A failed compression leaves its buffer empty, and Choose never offers an empty buffer.
 */
#include "remote/EncodedBody.h"

#include <QList>
#include <brotli/encode.h>
#include <cstring>
#include <zlib.h>

namespace {

// Smaller bodies go out as they are: compressing them gains less than it costs.
constexpr qsizetype MinCompressed = 1024;

// Whether the header accepts the coding (a token without "q=0").
bool Accepts(const QByteArray &header, const char *coding)
{
    // The first list item that names the coding decides, and "*" is not matched. Example:
    // "gzip;q=0, br" refuses gzip and accepts br.
    for (const QByteArray &item : header.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        if (parts.first().trimmed().toLower() != coding)
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts.at(i).trimmed().toLower();
            // A q value that does not parse reads as 0, so it also refuses the coding.
            if (parameter.startsWith("q=") && parameter.mid(2).toDouble() <= 0)
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

std::shared_ptr<const TEncodedBody> TEncodedBody::Make(QByteArray plain)
{
    auto body = std::make_shared<TEncodedBody>();
    body->Plain = std::move(plain);
    if (body->Plain.size() >= MinCompressed) {
        body->Gzip = GzipOf(body->Plain);
        const QByteArray brotli = BrotliOf(body->Plain);
        // Brotli is also kept when gzip failed, so a body can end up with brotli alone.
        if (!brotli.isEmpty() && (body->Gzip.isEmpty() || brotli.size() < body->Gzip.size()))
            body->Brotli = brotli;
    }
    return body;
}

const char *TEncodedBody::Choose(const QByteArray &acceptEncoding) const
{
    if (!Brotli.isEmpty() && Accepts(acceptEncoding, "br"))
        return "br";
    if (!Gzip.isEmpty() && Accepts(acceptEncoding, "gzip"))
        return "gzip";
    return "";
}

const QByteArray &TEncodedBody::Bytes(const char *encoding) const
{
    if (std::strcmp(encoding, "br") == 0)
        return Brotli;
    if (std::strcmp(encoding, "gzip") == 0)
        return Gzip;
    return Plain;
}

QByteArray TEncodedBody::GzipOf(const QByteArray &bytes)
{
    z_stream stream{};
    // 15 + 16: a gzip wrapper rather than zlib's.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound sizes the buffer for the whole output, so the single Z_FINISH call must end the
    // stream; any other result gives an empty buffer.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    out.truncate(written);
    return out;
}

QByteArray TEncodedBody::BrotliOf(const QByteArray &bytes)
{
    // Quality 5: about as fast as gzip, and smaller on JSON.
    size_t size = BrotliEncoderMaxCompressedSize(size_t(bytes.size()));
    // Zero means the library could not compute the bound.
    if (size == 0)
        return {};
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    // size goes in as the buffer's capacity and comes back as the number of bytes written, which
    // the truncate below uses.
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, size_t(bytes.size()),
                               reinterpret_cast<const uint8_t *>(bytes.constData()), &size,
                               reinterpret_cast<uint8_t *>(out.data())))
        return {};
    out.truncate(qsizetype(size));
    return out;
}
