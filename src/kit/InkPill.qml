// The strongest button: the caller's label in white on a capsule filled with the ink gradient,
// over a pink shadow; it shrinks to 0.92 on a spring while pressed. Its height picks the size
// class: up to 40 a 13-point label, padding 14 and a light shadow; above 40 a 17-point label,
// padding 30 and a deeper shadow.
import QtQuick
import QtQuick.Templates as T
import Quorrel.Kit

T.Button {
    id: control

    readonly property var metrics: Pills.ink(height)

    implicitHeight: 40
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: metrics.padding
    rightPadding: metrics.padding
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: false

    transformOrigin: Item.Center
    scale: press.value
    containmentMask: CapsuleMask { target: control }

    SpringValue {
        id: press
        response: Pills.pressResponse
        dampingFraction: Pills.pressDampingFraction
        target: control.down ? Pills.pressedScale : 1
    }
    FrameAnimation {
        running: !press.settled
        onTriggered: press.advance(frameTime)
    }
    contentItem: Text {
        text: control.text
        font: Fonts.font(Pills.labelFamily, control.metrics.labelSize, Pills.labelWeight, false)
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Item {
        Capsule {
            anchors.fill: parent
            anchors.margins: -margin
            inkGradient: true
            shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b,
                                 control.metrics.shadowOpacity)
            shadowRadius: control.metrics.shadowRadius
            shadowOffsetY: control.metrics.shadowOffsetY
        }
    }
}
