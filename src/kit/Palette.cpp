/*
 * Builds the ink gradient and category colour pairs from constants, keeping no state.
 */
#include "kit/Palette.h"

namespace quorrel {

QLinearGradient Palette::inkGradient(const QRectF& rect) {
    // Coordinates are absolute, so a moved or resized rect needs a new gradient.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, inkGradientStart);
    gradient.setColorAt(1, inkGradientEnd);
    return gradient;
}

ColorPair colors(const Category& category) {
    const ColorHexPair pair = colorHex(category);
    return {Palette::fromHex(pair.strong), Palette::fromHex(pair.light)};
}

} // namespace quorrel
