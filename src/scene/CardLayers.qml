// The layers of a card that is lifted or flashing: its resting and its lifted shadow, which
// cross-fade with the lift, the pink glow of the end wave, the panel on its own and the pink
// edge of a flash. Drawn while the card is `layered`, in place of its resting picture.
import QtQuick
import Quorrel.Kit
import Quorrel.Scene

Item {
    id: layers

    required property CardLevels levels

    PanelShadow {
        cornerRadius: 20
        blur: 10
        offsetY: 4
        // The resting picture's shadow.
        shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.1)
        shown: layers.levels.layered
        opacity: 1 - layers.levels.lift
        visible: layers.levels.layered && opacity > 0
    }
    PanelShadow {
        cornerRadius: 20
        blur: 16
        offsetY: 8
        shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.2)
        shown: layers.levels.lift > 0
        opacity: Math.min(1, layers.levels.lift)
        visible: layers.levels.lift > 0
    }
    PanelShadow {
        cornerRadius: 20
        blur: 12
        shadowColor: Qt.rgba(KitPalette.pink.r, KitPalette.pink.g, KitPalette.pink.b, 0.6)
        shown: layers.levels.flash > 0
        opacity: layers.levels.flash
        visible: layers.levels.flash > 0
    }

    Rectangle {
        visible: layers.levels.layered
        anchors.fill: parent
        radius: 20
        color: KitPalette.card
        border.color: KitPalette.line
        border.width: 1
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: "transparent"
        border.color: KitPalette.pink
        border.width: 2
        opacity: layers.levels.flash
        visible: layers.levels.flash > 0
    }
}
