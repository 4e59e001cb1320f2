// The completion mark of a card: a gradient disc with a white check that pops in, with a burst
// of six sparkles for the first 0.9 s.
import QtQuick
import Quorrel.Kit
import Quorrel.Scene

Item {
    id: mark

    // The card's levels: how long since it was done, and the mark's scale then.
    required property CardLevels levels
    readonly property real age: Math.max(0, levels.doneAge)
    readonly property real markScale: levels.doneScale

    width: 14
    height: 14

    // The burst; its mark size is its default, this mark's 14 points.
    DoneSparkles {
        age: mark.age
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
