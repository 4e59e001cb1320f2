/*
 * Paints the placeholder in one pass: the rounded gradient ground first, then the bars over it.
 * Sizes derive from the side length, so the picture scales.
 */
#include "app/AudioArt.h"

#include "kit/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorrel {

QImage AudioArt::draw(int pixels, double radius) {
    if (pixels < 1)
        return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double w = pixels;
    const double h = pixels;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, w, h);
    ground.setColorAt(0, QColor(0x4A, 0x2C, 0x40));
    ground.setColorAt(1, QColor(0x2E, 0x1B, 0x28));
    QPainterPath square;
    // A radius above half the side would not fit, so it is capped there.
    const double r = std::clamp(radius, 0.0, w / 2);
    square.addRoundedRect(QRectF(0, 0, w, h), r, r);
    painter.fillPath(square, ground);
    // Twelve bars and eleven gaps make 23 widths: at 230 pixels a bar is 6 wide, and the row runs
    // from 46 to 184.
    const double bar = 0.6 * w / 23;
    const double middle = 0.5 * h;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::pink);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const double height = heights[i] * middle;
        painter.drawRoundedRect(
            QRectF(0.2 * w + 2 * double(i) * bar, middle - 0.5 * height, bar, height), 0.5 * bar,
            0.5 * bar);
    }
    return image;
}

} // namespace quorrel
