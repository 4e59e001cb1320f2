// The large panel over the finished scene that hosts the results browser, on a faint ink veil;
// a click on the veil, the close button or Escape closes it.
import QtQuick
import QtQuick.Templates as T
import Quorrel.Kit
import Quorrel.App
import Quorrel.Scene

Item {
    id: resultPanel

    property SceneController controller: null

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(KitPalette.ink.r, KitPalette.ink.g, KitPalette.ink.b, 0.12)
        // A mouse area takes the press for itself, so the click stops here and never reaches
        // the scene's cards behind the veil (a tap handler only watches it pass).
        MouseArea {
            objectName: "panelVeil"
            anchors.fill: parent
            onClicked: if (resultPanel.controller) resultPanel.controller.showList = false
        }
    }

    Item {
        id: panel
        objectName: "resultPanel"
        anchors.fill: parent
        anchors.leftMargin: 60
        anchors.rightMargin: 60
        anchors.topMargin: 50
        anchors.bottomMargin: 50

        PanelShadow {
            cornerRadius: 22
            blur: 40
            offsetY: 20
            shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.3)
        }
        Rectangle {
            id: body
            anchors.fill: parent
            radius: 22
            color: "white"
            border.color: KitPalette.line
            border.width: 1
            // Swallows the clicks the panel's own controls leave, so that only the veil closes
            // the panel and nothing behind it is clicked.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }
        }
        Item {
            id: titleRow
            x: 18
            y: 16
            width: panel.width - 36
            height: 30
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Your sorted shoot"
                font: Fonts.font("Inter Tight", 20, 700, false, -0.6)
                color: KitPalette.ink
            }
            T.Button {
                objectName: "panelClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 30
                implicitHeight: 30
                background: Rectangle {
                    radius: 15
                    color: KitPalette.paper
                }
                contentItem: Item {
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "xmark"
                        size: 12
                        weight: 700
                        color: KitPalette.inkSoft
                    }
                }
                onClicked: if (resultPanel.controller) resultPanel.controller.showList = false
            }
        }
        FinderPanel {
            anchors.top: titleRow.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            radius: 21
            focusKey: resultPanel.controller ? resultPanel.controller.focusKey : ""
            onFocusKeyChanged: if (resultPanel.controller && resultPanel.controller.focusKey !== focusKey) resultPanel.controller.focusKey = focusKey
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: resultPanel.visible
        onActivated: if (resultPanel.controller) resultPanel.controller.showList = false
    }
}
