/*
 * Blurs a picture in two one-dimensional passes, first along the rows and then down the columns,
 * using one normalised Gaussian kernel. Edge pixels repeat beyond the border, and the result
 * always comes back as 24-bit RGB.
 */
#include "views/player/GaussianBlur.h"

#include <QVector>
#include <cmath>

namespace {

QVector<double> Kernel(int radius)
{
    // The sigma is never below 0.5. For radius 1 it is 0.5, so the raw weights are e^-2, 1 and
    // e^-2 before they are normalised.
    const double sigma = qMax(0.5, radius / 2.0);
    QVector<double> weights(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += weights[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    // Dividing by the sum makes the weights add up to 1, so a flat area keeps its brightness.
    for (double &w : weights)
        w /= sum;
    return weights;
}

// One pass along rows (horizontal) or columns, from one RGB32 picture into another.
void Pass(const QImage &from, QImage &to, const QVector<double> &weights, bool horizontal)
{
    const int radius = int(weights.size() / 2);
    const int w = from.width();
    const int h = from.height();
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(to.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = -radius; k <= radius; ++k) {
                // Clamping the sample index repeats the edge pixel for taps that fall outside the
                // picture.
                const int sx = horizontal ? qBound(0, x + k, w - 1) : x;
                const int sy = horizontal ? y : qBound(0, y + k, h - 1);
                const QRgb pixel = reinterpret_cast<const QRgb *>(from.constScanLine(sy))[sx];
                const double weight = weights[k + radius];
                r += qRed(pixel) * weight;
                g += qGreen(pixel) * weight;
                b += qBlue(pixel) * weight;
            }
            out[x] = qRgb(int(std::lround(r)), int(std::lround(g)), int(std::lround(b)));
        }
    }
}

} // namespace

QImage GaussianBlur(const QImage &picture, int radius)
{
    if (picture.isNull() || radius <= 0)
        return picture.convertToFormat(QImage::Format_RGB888);
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const QVector<double> weights = Kernel(radius);
    QImage across(source.size(), QImage::Format_RGB32);
    QImage down(source.size(), QImage::Format_RGB32);
    Pass(source, across, weights, true);
    // The vertical pass reads the horizontal result, which together gives the two-dimensional
    // blur.
    Pass(across, down, weights, false);
    return down.convertToFormat(QImage::Format_RGB888);
}
