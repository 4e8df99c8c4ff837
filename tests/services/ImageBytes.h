/*
 * Builds image bodies for the download tests. EncodedImage encodes a solid-colour picture of the
 * requested size in a format Qt can write, and TinyGif returns fixed bytes because Qt has no GIF
 * writer.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// Picture bodies for the image downloads.
inline QByteArray EncodedImage(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is written into bytes through the buffer; if Qt cannot write the format, save
    // fails and bytes stays empty.
    image.save(&buffer, format);
    return bytes;
}

// A 1x1 GIF (Qt reads GIF but does not write it).
inline QByteArray TinyGif()
{
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00,
                                        0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                        0x44, 0x01, 0x00, 0x3b};
    return QByteArray(reinterpret_cast<const char *>(gif), sizeof(gif));
}
