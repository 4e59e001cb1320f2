// The soft shadow behind a rounded panel: the pre-blurred nine-slice picture of SceneShadows
// stretched over its parent plus the room the blur spreads, moved down by `offsetY`. Where the
// panel is too short for the nine slices, the picture is made for the panel's own length in
// that direction and shown unstretched there. A shadow that is not `shown` loads no picture, but
// has the provider make its kind ahead at the sizes panels take, for when it shows.
import QtQuick
import Quorrel.Scene

BorderImage {
    property real cornerRadius: 20
    property real blur: 10
    property real offsetY: 0
    // The shadow's colour, its opacity in the alpha.
    property color shadowColor: "transparent"
    property bool shown: true
    property color panelColor: "transparent"
    property color edgeColor: "transparent"
    property real edgeWidth: 0

    readonly property real spread: SceneShadows.spread(cornerRadius, blur, shadowColor)
    readonly property int slice: Math.round(SceneShadows.border(cornerRadius, blur, shadowColor))
    readonly property real fitWidth: SceneShadows.fitSide(parent.width, cornerRadius, blur)
    readonly property real fitHeight: SceneShadows.fitSide(parent.height, cornerRadius, blur)

    Component.onCompleted: if (!shown) SceneShadows.expect(cornerRadius, blur, shadowColor)

    x: -spread
    y: -spread + offsetY
    width: parent.width + 2 * spread
    height: parent.height + 2 * spread
    border.left: fitWidth > 0 ? 0 : slice
    border.right: fitWidth > 0 ? 0 : slice
    border.top: fitHeight > 0 ? 0 : slice
    border.bottom: fitHeight > 0 ? 0 : slice
    source: !shown || parent.width <= 0 || parent.height <= 0 ? ""
            : panelColor.a > 0
              ? SceneShadows.panel(fitWidth, fitHeight, cornerRadius, blur, shadowColor, offsetY,
                                   panelColor, edgeColor, edgeWidth)
            : fitWidth > 0 || fitHeight > 0
              ? SceneShadows.fitted(fitWidth, fitHeight, cornerRadius, blur, shadowColor)
              : SceneShadows.source(cornerRadius, blur, shadowColor)
}
