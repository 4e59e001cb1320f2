// A column caption of the close-up layout: a pink sparkle and the caption in the accent serif.
import QtQuick
import Quorrel.Kit

Row {
    property string text: ""

    spacing: 5

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "✦"
        font.pixelSize: 9
        color: KitPalette.pink
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: parent.text
        font: Fonts.font("Fraunces", 15, 500, true)
        color: KitPalette.accent
    }
}
