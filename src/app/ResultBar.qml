// The floating bar of a finished sort, at the bottom centre of the scene: the search field that
// opens the results panel, "Undo sort" behind a confirmation, and "Show in File Manager".
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quorrel.Kit
import Quorrel.App

Item {
    id: resultBar

    property SceneController controller: null
    property bool confirmUndo: false

    Item {
        id: bar
        objectName: "resultBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        width: row.implicitWidth + 20
        height: row.implicitHeight + 20

        Capsule {
            anchors.fill: parent
            anchors.margins: -margin
            color: "white"
            borderColor: KitPalette.line
            borderWidth: 1
            shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.16)
            shadowRadius: 24
            shadowOffsetY: 10
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10

            T.Button {
                id: search
                objectName: "resultSearch"
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 330
                implicitHeight: 42
                background: Rectangle {
                    radius: 12
                    color: KitPalette.paper
                }
                contentItem: Item {
                    Row {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "magnifyingglass"
                            size: 13
                            weight: 600
                            color: KitPalette.inkFaint
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Search or browse every file…"
                            font: Fonts.font("JetBrains Mono", 14, 500, false)
                            color: KitPalette.inkFaint
                        }
                    }
                }
                onClicked: {
                    if (!resultBar.controller)
                        return
                    resultBar.controller.focusKey = ""
                    resultBar.controller.showList = true
                }
            }
            OutlinePill {
                objectName: "undoButton"
                anchors.verticalCenter: parent.verticalCenter
                text: "Undo sort"
                onClicked: resultBar.confirmUndo = true
            }
            InkPill {
                objectName: "revealButton"
                anchors.verticalCenter: parent.verticalCenter
                height: 42
                text: "Show in File Manager"
                onClicked: AppModel.desktop.revealOutput()
            }
        }
    }

    Dialog {
        objectName: "undoSortConfirm"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: resultBar.confirmUndo
        title: "Undo this sort?"
        closePolicy: Popup.CloseOnEscape
        Label {
            width: 360
            text: "Quorrel removes the sorted folder and its links. Your files stay exactly where they were, with their own names."
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: "Undo sort"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    resultBar.confirmUndo = false
                    AppModel.history.undoCurrent()
                }
            }
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: resultBar.confirmUndo = false
            }
        }
        onClosed: resultBar.confirmUndo = false
    }
}
