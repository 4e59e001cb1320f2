// The soft shadow behind a rounded panel: the pre-blurred nine-slice picture of SceneShadows
// stretched over its parent plus the room the blur spreads, moved down by `offsetY`. A shadow
// that is not `shown` loads no picture.
import QtQuick
import Quorrel.Scene

BorderImage {
    property real cornerRadius: 20
    property real blur: 10
    property real offsetY: 0
    // The shadow's colour, its opacity in the alpha.
    property color shadowColor: "transparent"
    property bool shown: true

    readonly property real spread: SceneShadows.spread(blur)
    readonly property int slice: Math.round(SceneShadows.border(cornerRadius, blur))

    x: -spread
    y: -spread + offsetY
    width: parent.width + 2 * spread
    height: parent.height + 2 * spread
    border { left: slice; right: slice; top: slice; bottom: slice }
    source: shown ? SceneShadows.source(cornerRadius, blur, shadowColor) : ""
}
