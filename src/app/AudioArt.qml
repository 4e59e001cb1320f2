// The picture of a file without a thumbnail: a dark diagonal gradient with twelve pink bars of
// fixed relative heights, centred on the middle line.
import QtQuick
import QtQuick.Shapes
import Quorrel.Kit

Item {
    id: art

    readonly property var heights: [0.18, 0.4, 0.62, 0.3, 0.78, 0.5, 0.9, 0.42, 0.66, 0.28, 0.5, 0.2]
    readonly property real bar: 0.6 * width / 23

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: art.width; y2: art.height
                GradientStop { position: 0; color: "#4A2C40" }
                GradientStop { position: 1; color: "#2E1B28" }
            }
            startX: 0; startY: 0
            PathLine { x: art.width; y: 0 }
            PathLine { x: art.width; y: art.height }
            PathLine { x: 0; y: art.height }
            PathLine { x: 0; y: 0 }
        }
    }
    Repeater {
        model: art.heights
        delegate: Rectangle {
            required property real modelData
            required property int index
            x: 0.2 * art.width + 2 * index * art.bar
            y: 0.5 * art.height - 0.5 * modelData * 0.5 * art.height
            width: art.bar
            height: modelData * 0.5 * art.height
            radius: 0.5 * art.bar
            color: KitPalette.pink
        }
    }
}
