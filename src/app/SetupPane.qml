// The whole window while the models a sort needs are missing: what will be downloaded and how
// big it is, one button that starts the download, its progress, the error of a failed try and,
// after one, a way to install from a folder. Everything shown comes from AppModel; texts and
// figures from Screens.
import QtQuick
import Quorrel.Kit
import Quorrel.App

Item {
    id: root

    implicitWidth: column.implicitWidth + 60
    implicitHeight: column.implicitHeight + 60

    Column {
        id: column
        objectName: "setupColumn"
        // Centred in the window both ways, 30 clear of its edges when the window is short.
        y: Math.max(30, (root.height - height) / 2)
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width - 60, Math.max(card.width, title.implicitWidth))

        FolderIcon {
            objectName: "setupFolder"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 74
            category: "video:Talking head"
            open: 0
        }
        Item { width: 1; height: 16 }
        Text {
            id: title
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, column.width)
            text: "One download, then it's all on your computer."
            font: Screens.spaced(Fonts.font("Inter Tight", 38, 700, false), -1.33)
            color: KitPalette.ink
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 4 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No AI subscription. Nothing is ever uploaded."
            font: Fonts.font("Fraunces", 22, 500, true)
            color: KitPalette.accent
        }
        Item { width: 1; height: 26 }
        Rectangle {
            id: card
            objectName: "setupCard"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(520, root.width - 60)
            height: rows.implicitHeight
            radius: 18
            color: "white"
            border.color: KitPalette.line
            border.width: 1

            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: Screens.setupRows(AppModel.installer.startBytes, AppModel.installer.setupDownloadBytes)
                    delegate: Column {
                        required property var modelData
                        required property int index
                        width: rows.width
                        Rectangle {
                            visible: index > 0
                            width: parent.width
                            height: 1
                            color: KitPalette.line
                        }
                        Item {
                            width: parent.width
                            height: texts.implicitHeight + 28
                            Column {
                                id: texts
                                x: 18
                                y: 14
                                spacing: 3
                                Text {
                                    id: rowTitle
                                    text: modelData.title
                                    font: Fonts.font("Inter Tight", 15, 600, false)
                                    color: KitPalette.ink
                                }
                                Text {
                                    text: modelData.detail
                                    font: Fonts.font("Inter", 13, 400, true)
                                    color: KitPalette.inkSoft
                                }
                            }
                            Text {
                                anchors.right: parent.right
                                anchors.rightMargin: 18
                                anchors.baseline: texts.top
                                anchors.baselineOffset: rowTitle.baselineOffset
                                visible: modelData.size !== ""
                                text: modelData.size
                                font: Fonts.font("JetBrains Mono", 13, 500, false)
                                color: KitPalette.inkFaint
                            }
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 26 }
        // The progress takes the button's place in a space as tall as the taller of the two,
        // so the column does not move when the download starts.
        Item {
            objectName: "setupActions"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(progressBlock.implicitWidth, buttonBlock.implicitWidth)
            height: Math.max(progressBlock.implicitHeight, buttonBlock.implicitHeight)
            Column {
                id: progressBlock
                objectName: "setupProgress"
                visible: AppModel.installer.downloading
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                Rectangle {
                    width: 420
                    height: 8
                    radius: 4
                    color: KitPalette.blush
                    Rectangle {
                        objectName: "setupFill"
                        width: parent.width * Screens.setupFill(AppModel.installer.downloadDone,
                                                                AppModel.installer.downloadTotal)
                        height: parent.height
                        radius: 4
                        color: KitPalette.pink
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Screens.setupCaption(AppModel.installer.downloadDone, AppModel.installer.downloadTotal)
                    font: Fonts.font("JetBrains Mono", 12, 500, false)
                    color: KitPalette.inkFaint
                }
            }
            Column {
                id: buttonBlock
                objectName: "setupButton"
                visible: !AppModel.installer.downloading
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                InkPill {
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 58
                    text: Screens.setupButtonTitle(AppModel.installer.startBytes)
                    onClicked: AppModel.installer.downloadModels()
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "once, then offline forever \u2191"
                    font: Fonts.font("Caveat", 22, 700, false)
                    color: KitPalette.accent
                    rotation: -3
                }
            }
        }
        Item { width: 1; height: 10; visible: AppModel.session.error !== "" }
        Text {
            objectName: "setupError"
            visible: AppModel.session.error !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, column.width)
            text: AppModel.session.error
            font: Fonts.font("Inter", 13, 400, true)
            color: KitPalette.accent
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        // After a failed download: the way forward without a network.
        Text {
            objectName: "setupFromFolder"
            visible: AppModel.session.error !== "" && !AppModel.installer.downloading
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 6
            text: "No internet? <a href=\"folder\">Install from a folder…</a>"
            textFormat: Text.StyledText
            linkColor: KitPalette.accent
            font: Fonts.font("Inter", 13, 400, false)
            color: KitPalette.inkSoft
            onLinkActivated: AppModel.installer.installFromFolder()
            HoverHandler { cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
        }
    }
}
