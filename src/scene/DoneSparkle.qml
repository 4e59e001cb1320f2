// One sparkle of a completion mark's burst: sparkle `index` of six, `age` seconds after the card
// was marked complete, flying out from the middle of a `markSize`-point mark and fading over
// 0.9 s. Its own component, so that its bindings are compiled with the module rather than run
// by the QML engine on every frame of the burst. It shrinks from 10 to 7 pixels by its scale,
// over a glyph laid out once at 10, since a new font size each frame would look the font up and
// lay the text out again.
import QtQuick
import Quorrel.Kit

Text {
    id: sparkle

    property int index: 0
    property real age: 0
    property real markSize: 14

    readonly property real p: Math.max(0, sparkle.age / 0.9)
    readonly property real angle: sparkle.index / 6 * 2 * Math.PI + 0.3

    text: "✦"
    font.pixelSize: 10
    scale: (7 + 3 * (1 - sparkle.p)) / 10
    color: sparkle.index % 2 === 0 ? KitPalette.pink : "#C9B6FF"
    opacity: 1 - sparkle.p
    x: sparkle.markSize / 2 + 18 * sparkle.p * Math.cos(sparkle.angle) - sparkle.width / 2
    y: sparkle.markSize / 2 + 18 * sparkle.p * Math.sin(sparkle.angle) - sparkle.height / 2
}
