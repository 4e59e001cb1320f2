// The scene's header: the logo badge, the product line and the sentence naming the folder being
// sorted, the status pill and the main button (Sort, Stop or Sort another; Return presses it
// except while sorting).
import QtQuick
import QtQuick.Templates as T
import Quorrel.Kit
import Quorrel.App
import Quorrel.Scene

Item {
    id: header

    property SceneController controller: null
    // Named only while its sort runs or is shown: a sort that failed or stopped before it was
    // organised leaves the window ready for a drop again.
    readonly property bool hasSort: AppModel.session.phase === SortSession.Sorting || AppModel.session.phase === SortSession.Done
    readonly property string folderName: hasSort && AppModel.session.sources.length > 0 ? Screens.folderName(AppModel.session.sources[0]) : ""
    readonly property bool sorted: controller ? controller.stage === "done" : false
    readonly property string buttonCaption: AppModel.session.phase === SortSession.Sorting ? "Stop"
                                          : AppModel.session.phase === SortSession.Done ? "Sort another" : "Sort"

    function mainAction() {
        if (AppModel.session.phase === SortSession.Sorting)
            AppModel.session.stopSort()
        else if (AppModel.session.phase === SortSession.Done)
            AppModel.session.newShoot()
        else
            AppModel.session.start([AppModel.settings.sourceFolder])
    }

    implicitHeight: 34 + 42

    Row {
        x: 24
        y: 34
        width: header.width - 48
        spacing: 12

        Item {
            id: badge
            width: 42
            height: 42
            Capsule {
                anchors.fill: parent
                anchors.margins: -margin
                color: "white"
                shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.14)
                shadowRadius: 6
                shadowOffsetY: 2
            }
            LogoMark {
                anchors.centerIn: parent
                width: 30
                height: 30
            }
        }
        Column {
            id: titles
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            width: header.width - 48 - 42 - 12 * 4 - pill.width - button.width
            Row {
                spacing: 4
                Text {
                    text: "Quorrel"
                    font: Fonts.font("Inter Tight", 11.5, 600, false)
                    color: KitPalette.ink
                }
                Text {
                    text: "· Quick mode on this computer"
                    font: Fonts.font("Inter", 11.5, 400, true)
                    color: KitPalette.inkFaint
                }
            }
            // The sentence: the verb, the folder's name in the accent serif, the noun. A name
            // too long for the line ends in an ellipsis; the verb and the noun stay whole.
            Row {
                id: title
                objectName: "headerTitle"
                width: parent.width
                Text {
                    id: verb
                    objectName: "headerVerb"
                    text: header.folderName !== "" ? (header.sorted ? "Sorted my " : "Sorting my ") : "Drop a "
                    font: Fonts.font("Inter Tight", 30, 700, false, -0.9)
                    color: KitPalette.ink
                }
                Text {
                    objectName: "headerName"
                    width: Math.max(0, Math.min(implicitWidth, title.width - verb.implicitWidth - noun.implicitWidth))
                    text: header.folderName !== "" ? header.folderName : "folder"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Fonts.font("Fraunces", 30, 500, true, -0.9)
                    color: KitPalette.accent
                }
                Text {
                    id: noun
                    objectName: "headerNoun"
                    text: header.folderName !== "" ? " folder" : " to sort"
                    font: Fonts.font("Inter Tight", 30, 700, false, -0.9)
                    color: KitPalette.ink
                }
            }
        }
        Item {
            width: 1
            height: 1
        }
        StatusPill {
            id: pill
            anchors.verticalCenter: parent.verticalCenter
            controller: header.controller
        }
        T.Button {
            id: button
            objectName: "mainButton"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: label.implicitWidth + 30
            implicitHeight: 36
            onClicked: header.mainAction()
            background: Capsule {
                anchors.fill: parent
                anchors.margins: -margin
                inkGradient: true
                shadowColor: Qt.rgba(KitPalette.pink.r, KitPalette.pink.g, KitPalette.pink.b, 0.55)
                shadowRadius: 10
                shadowOffsetY: 3
            }
            contentItem: Item {
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 7
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 11
                        color: "white"
                        LogoMark {
                            anchors.centerIn: parent
                            width: 15
                            height: 15
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: header.buttonCaption
                        font: Fonts.font("Inter Tight", 13, 600, false)
                        color: "white"
                    }
                }
            }
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: AppModel.session.phase !== SortSession.Sorting && header.visible
        onActivated: header.mainAction()
    }
}
