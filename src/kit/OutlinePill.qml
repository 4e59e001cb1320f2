// A quiet button: the caller's label in the soft ink colour on a white capsule with a 1-point
// border in the line colour; the fill turns to paper while pressed, at once.
import QtQuick
import QtQuick.Templates as T
import Quorrel.Kit

T.Button {
    id: control

    implicitHeight: Pills.chipHeight
    height: Pills.chipHeight
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: Pills.chipPadding
    rightPadding: Pills.chipPadding
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: false
    containmentMask: CapsuleMask { target: control }

    contentItem: Text {
        text: control.text
        font: Fonts.font(Pills.labelFamily, Pills.chipLabelSize, Pills.labelWeight, false)
        color: KitPalette.inkSoft
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    // The border is stroked on the capsule's edge, half of it outside.
    background: Item {
        Capsule {
            anchors.fill: parent
            anchors.margins: -margin
            color: control.down ? KitPalette.paper : "white"
            borderColor: KitPalette.line
            borderWidth: Pills.outlineWidth
        }
    }
}
