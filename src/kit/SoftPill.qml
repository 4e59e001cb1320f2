// A chip: the caller's label in the accent colour on a blush capsule that turns light pink when
// `active` or while pressed, at once.
import QtQuick
import QtQuick.Templates as T
import Quorrel.Kit

T.Button {
    id: control

    property bool active: false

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
        color: KitPalette.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Capsule {
        color: control.active || control.down ? KitPalette.pinkLight : KitPalette.blush
    }
}
