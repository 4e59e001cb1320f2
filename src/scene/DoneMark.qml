// The completion mark of a card: a gradient disc with a white check that pops in, with a burst
// of six sparkles for the first 0.9 s.
import QtQuick
import Quorrel.Kit

Item {
    id: mark

    property real age: 9
    property real markScale: 1

    width: 14
    height: 14

    Repeater {
        model: mark.age < 0.9 ? 6 : 0
        delegate: Text {
            required property int index
            readonly property real p: Math.max(0, mark.age / 0.9)
            readonly property real angle: index / 6 * 2 * Math.PI + 0.3
            text: "✦"
            font.pixelSize: 7 + 3 * (1 - p)
            color: index % 2 === 0 ? KitPalette.pink : "#C9B6FF"
            opacity: 1 - p
            x: mark.width / 2 + 18 * p * Math.cos(angle) - width / 2
            y: mark.height / 2 + 18 * p * Math.sin(angle) - height / 2
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 7
        scale: mark.markScale
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: KitPalette.inkGradientStart }
            GradientStop { position: 1; color: KitPalette.inkGradientEnd }
        }
        SymbolIcon {
            anchors.centerIn: parent
            name: "checkmark"
            size: 7.5
            weight: 900
            color: "white"
        }
    }
}
