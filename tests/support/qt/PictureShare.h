#pragma once
// How much of a window's picture is lit: a video window that shows nothing is black.
#include <QImage>

namespace sorvel::test {

// The share of pixels that are not near black.
inline double LitShare(const QImage& image)
{
    if (image.isNull()) return 0;
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 40) ++lit;
    return static_cast<double>(lit) / (image.width() * image.height());
}

}  // namespace sorvel::test
