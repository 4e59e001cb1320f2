// The burst of a completion mark: six sparkles flying out 18 points from the middle of a
// `markSize`-point mark over 0.9 s, `age` seconds after the card was marked complete, shrinking
// from 10 to 7 pixels and fading. The flight is one scale of the field that holds the six, about
// the mark's middle, and the fading one opacity, so that a frame of the burst runs a handful of
// bindings (compiled with the module) rather than each sparkle's place, size and opacity.
import QtQuick

Item {
    id: burst

    property real age: 0
    property real markSize: 14

    readonly property real p: Math.max(0, burst.age / 0.9)
    // How far out the sparkles are (never quite 0, so that the glyphs' scale stays finite), and
    // the glyphs' scale that, within the field's, gives them their size.
    readonly property real spread: Math.max(0.01, burst.p)
    readonly property real glyphScale: (7 + 3 * (1 - burst.p)) / 10 / burst.spread

    Item {
        x: burst.markSize / 2
        y: burst.markSize / 2
        scale: burst.spread
        opacity: 1 - burst.p

        DoneSparkle { index: 0; glyphScale: burst.glyphScale }
        DoneSparkle { index: 1; glyphScale: burst.glyphScale }
        DoneSparkle { index: 2; glyphScale: burst.glyphScale }
        DoneSparkle { index: 3; glyphScale: burst.glyphScale }
        DoneSparkle { index: 4; glyphScale: burst.glyphScale }
        DoneSparkle { index: 5; glyphScale: burst.glyphScale }
    }
}
