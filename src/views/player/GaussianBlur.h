#pragma once

#include <QImage>

// The picture blurred with a Gaussian kernel of the given radius (sigma = radius / 2), edges
// repeated; 24-bit colour in, 24-bit colour out.
QImage GaussianBlur(const QImage &picture, int radius);
