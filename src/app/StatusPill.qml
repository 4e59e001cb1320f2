// The status pill of the header: a pulsing dot while the sort or the naming runs, and the
// sentence of the moment.
import QtQuick
import Quorrel.Kit
import Quorrel.App

Item {
    id: pill

    property SceneController controller: null
    readonly property bool busy: status.busy
    readonly property string sentence: status.text
    property real pulseTime: 0

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32

    StatusLine {
        id: status
        controller: pill.controller
    }
    FrameAnimation {
        running: pill.busy && pill.visible
        onTriggered: pill.pulseTime = Date.now() / 1000
    }

    Capsule {
        anchors.fill: parent
        anchors.margins: -margin
        color: KitPalette.card
        borderColor: Qt.rgba(KitPalette.line.r, KitPalette.line.g, KitPalette.line.b, 0.7)
        borderWidth: 1
        shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.08)
        shadowRadius: 5
        shadowOffsetY: 1
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: AppModel.session.error !== "" ? KitPalette.accent : KitPalette.pink
            opacity: pill.busy ? 0.55 + 0.45 * Math.sin(4 * pill.pulseTime) : 1
        }
        Text {
            objectName: "statusText"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.sentence
            font: Fonts.font("Inter", 12, 400, true)
            color: KitPalette.inkSoft
            maximumLineCount: 1
        }
    }
}
