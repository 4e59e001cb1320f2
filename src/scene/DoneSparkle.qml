// One sparkle of a completion mark's burst (DoneSparkles): sparkle `index` of six, set at its
// place at the end of the flight, 18 points from the middle of the burst's field, which the burst
// scales up from the middle as the sparkles fly out. The glyph is laid out once at 10 pixels and
// takes the size it has at each moment by its scale, since a new font size each frame would look
// the font up and lay the text out again.
import QtQuick
import Quorrel.Kit

Text {
    id: sparkle

    property int index: 0
    // The glyph's scale within the burst's field.
    property real glyphScale: 1

    readonly property real angle: sparkle.index / 6 * 2 * Math.PI + 0.3

    text: "✦"
    font.pixelSize: 10
    scale: sparkle.glyphScale
    color: sparkle.index % 2 === 0 ? KitPalette.pink : "#C9B6FF"
    x: 18 * Math.cos(sparkle.angle) - sparkle.width / 2
    y: 18 * Math.sin(sparkle.angle) - sparkle.height / 2
}
