#pragma once

#include "kit/CategoryColor.h"

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

#include <cstdint>

namespace quorrel {

// The fixed colours every screen and the scene draw with: sRGB, opaque unless stated. Constants,
// callable from any thread.
namespace Palette {

// A 24-bit RGB value (red in bits 16-23) as an opaque sRGB colour.
constexpr QColor fromHex(std::uint32_t rgb) noexcept {
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

inline constexpr QColor ink = fromHex(0x2A1A22);       // main text, titles, dark marks
inline constexpr QColor paper = fromHex(0xFFF5F9);     // window and panel ground
inline constexpr QColor inkSoft = fromHex(0x6E5A64);   // secondary text
inline constexpr QColor inkFaint = fromHex(0x9A8590);  // tertiary text, hints, small print
inline constexpr QColor line = fromHex(0xF6CADB);      // hairlines, borders, strokes
inline constexpr QColor pink = fromHex(0xFF8FB3);      // bright pink marks
inline constexpr QColor pinkLight = fromHex(0xFFC2D6); // light pink fills
inline constexpr QColor blush = fromHex(0xFFE4EE);     // pale pink fills
inline constexpr QColor accent = fromHex(0xC2386F);    // accent text and marks
inline constexpr QColor paperPink = fromHex(0xFFF3F7); // scene backdrop stop
inline constexpr QColor lilac = fromHex(0xF3ECFF);     // scene backdrop stop
// White at opacity 0.86 (components in 16 bits: 0.86 · 65535 rounded).
inline constexpr QColor card = QColor(QColor::Rgb, 56360, 0xFFFF, 0xFFFF, 0xFFFF);
inline constexpr QColor shadow = fromHex(0xC2386F); // shadows, applied with reduced opacity

// The two stops of the ink gradient, pink then accent.
inline constexpr QColor inkGradientStart = pink;
inline constexpr QColor inkGradientEnd = accent;

// The ink gradient laid over `rect`: from its top-left corner to its bottom-right corner.
QLinearGradient inkGradient(const QRectF& rect);

} // namespace Palette

// A category's colours as sRGB colours (see colorHex).
struct ColorPair {
    QColor strong;
    QColor light;
};

ColorPair colors(const Category& category);

} // namespace quorrel
