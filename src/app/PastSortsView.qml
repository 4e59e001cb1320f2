// The sheet of the sorts recorded on this computer, newest first: each can be shown in the file
// manager or undone after a confirmation. The list loads when the sheet appears and after each
// confirmed undo; the last undo's note shows at the bottom.
import QtQuick
import QtQuick.Controls
import Quorrel.Kit
import Quorrel.App

Rectangle {
    id: sheet

    readonly property alias sorts: sortsState

    implicitWidth: 600
    implicitHeight: 460
    width: 600
    height: 460
    color: "white"

    PastSortsState {
        id: sortsState
        model: AppModel
    }
    Component.onCompleted: AppModel.history.reload()

    Column {
        id: head
        x: 26
        y: 26
        width: sheet.width - 52
        Text {
            text: "Past sorts"
            font: Screens.spaced(Fonts.font("Inter Tight", 26, 700, false), -0.8)
            color: KitPalette.ink
        }
        Text {
            topPadding: 4
            text: "Undo puts everything back exactly as it was before that sort."
            font: Fonts.font("Inter", 13.5, 400, true)
            color: KitPalette.inkSoft
        }
    }

    ScrollView {
        id: scroller
        objectName: "pastSortsList"
        anchors.top: head.bottom
        anchors.bottom: bottomRow.top
        anchors.bottomMargin: 12
        x: 26
        width: sheet.width - 52
        clip: true
        // Shown whenever the list is longer than its place, and not at all when it fits.
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn
                                                                   : ScrollBar.AlwaysOff

        Column {
            width: scroller.availableWidth
            topPadding: 14
            spacing: 8
            Text {
                objectName: "noSorts"
                visible: AppModel.history.count === 0
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 30
                bottomPadding: 30
                text: "No sorts on this computer yet."
                font: Fonts.font("Inter", 13, 400, true)
                color: KitPalette.inkFaint
            }
            Repeater {
                model: AppModel.history
                delegate: Rectangle {
                    id: pastSort
                    required property string title
                    required property string detail
                    required property int index
                    objectName: "pastSort" + index
                    width: scroller.availableWidth - 14
                    height: Math.max(texts.implicitHeight, 32) + 24
                    radius: 12
                    color: KitPalette.paper
                    Column {
                        id: texts
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24 - buttons.width - 12
                        spacing: 2
                        Text {
                            width: parent.width
                            text: pastSort.title
                            font: Fonts.font("Inter Tight", 14.5, 600, false)
                            color: KitPalette.ink
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            text: pastSort.detail
                            font: Fonts.font("JetBrains Mono", 11.5, 500, false)
                            color: KitPalette.inkFaint
                            elide: Text.ElideRight
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        OutlinePill { text: "Show"; onClicked: sortsState.show(pastSort.index) }
                        OutlinePill { text: "Undo"; onClicked: sortsState.askUndo(pastSort.index) }
                    }
                }
            }
        }
    }

    Item {
        id: bottomRow
        x: 26
        width: sheet.width - 52
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 26
        height: Math.max(note.implicitHeight, close.height)
        Text {
            id: note
            objectName: "undoNote"
            anchors.left: parent.left
            anchors.right: close.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: AppModel.history.undoNote !== ""
            text: AppModel.history.undoNote
            font: Fonts.font("Inter", 12, 400, true)
            color: KitPalette.inkSoft
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        OutlinePill {
            id: close
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Close"
            onClicked: AppModel.history.sheetOpen = false
        }
    }

    // The confirmation, drawn with the kit like the sheet under it.
    Popup {
        id: confirm
        objectName: "undoConfirm"
        anchors.centerIn: parent
        modal: true
        visible: sortsState.confirming
        closePolicy: Popup.CloseOnEscape
        padding: 22
        Overlay.modal: Rectangle {
            color: Qt.rgba(KitPalette.ink.r, KitPalette.ink.g, KitPalette.ink.b, 0.12)
        }
        background: Rectangle {
            objectName: "undoConfirmCard"
            radius: 18
            color: KitPalette.card
            border.color: KitPalette.line
            border.width: 1
        }
        contentItem: Column {
            width: 360
            Text {
                objectName: "undoConfirmTitle"
                text: "Undo this sort?"
                font: Screens.spaced(Fonts.font("Inter Tight", 18, 700, false), -0.4)
                color: KitPalette.ink
            }
            Item { width: 1; height: 8 }
            Text {
                width: 360
                text: sortsState.confirmMessage
                wrapMode: Text.Wrap
                font: Fonts.font("Inter", 13, 400, true)
                color: KitPalette.inkSoft
            }
            Item { width: 1; height: 20 }
            Row {
                anchors.right: parent.right
                spacing: 10
                OutlinePill {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Cancel"
                    onClicked: sortsState.cancelUndo()
                }
                InkPill {
                    objectName: "undoConfirmButton"
                    text: "Undo sort"
                    onClicked: sortsState.confirmUndo()
                }
            }
        }
        onClosed: sortsState.cancelUndo()
    }
}
