// The faint pink logo of the empty scene.
import QtQuick
import Quorrel.Scene

Item {
    LogoImage {
        anchors.fill: parent
        faint: true
        opacity: 0.2
    }
}
