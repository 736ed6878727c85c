#pragma once
// Whether a font draws U+005C as a backslash: a stroke that leans one way,
// unlike the yen sign (some Japanese faces, IPAGothic among them, draw one
// there), which is as good as symmetric about its middle.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace tv::test {

inline bool drawsABackslash(QFont font)
{
    font.setPixelSize(64);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, 80, QStringLiteral("\\"));
    painter.end();
    auto ink = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y))
                left = std::min(left, x), right = std::max(right, x);
    if (right < left)
        return false;
    int strokes = 0, mirrored = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x <= right; ++x)
            if (ink(x, y)) {
                ++strokes;
                mirrored += ink(left + right - x, y) ? 1 : 0;
            }
    return mirrored * 2 < strokes;
}

} // namespace tv::test
