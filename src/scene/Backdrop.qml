// The soft background behind the whole scene; a pink glow fades in while folders are dragged
// over the window.
import QtQuick
import Quorrel.Scene

Item {
    id: backdrop

    property bool targeted: false

    // Drawn one to one on the window's pixels: sampled without filtering.
    SceneBackdrop {
        anchors.fill: parent
        smooth: false
    }
    SceneBackdrop {
        anchors.fill: parent
        targetGlow: true
        opacity: backdrop.targeted ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
    }
}
