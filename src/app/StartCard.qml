// The panel beside the empty drop area: what to sort, where sorted folders go, the note when
// files will be copied to another disk, the two sort options, the animation style and the sort
// button. Every value comes from AppModel or its settings; every control writes one of
// them or calls one AppModel operation.
import QtQuick
import Quorrel.Kit
import Quorrel.App
import Quorrel.Scene

Item {
    id: card

    readonly property bool copies: Screens.copiesFiles(AppModel.settings.sourceFolder, AppModel.settings.outputFolder)

    width: 420
    implicitHeight: stack.implicitHeight + 44

    PanelShadow {
        objectName: "startCardShadow"
        cornerRadius: 22
        blur: 18
        offsetY: 6
        shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.1)
    }
    Rectangle {
        anchors.fill: parent
        radius: 22
        color: KitPalette.card
        border.color: KitPalette.line
        border.width: 1
    }

    Column {
        id: stack
        x: 22
        y: 22
        width: card.width - 44

        Text {
            text: "What should Quorrel sort?"
            font: Screens.spaced(Fonts.font("Inter Tight", 22, 700, false), -0.6)
            color: KitPalette.ink
        }
        Item { width: 1; height: 2 }
        Text {
            text: "or drop any folder on the left"
            font: Fonts.font("Fraunces", 15, 500, true)
            color: KitPalette.accent
        }
        Item { width: 1; height: 6 }
        Text {
            text: "Quick mode on this computer \u00B7 same folders, shorter names"
            font: Fonts.font("Inter", 12, 400, true)
            color: KitPalette.inkFaint
        }
        Item { width: 1; height: 16 }
        Rectangle {
            objectName: "sourceRow"
            width: parent.width
            height: sourceContent.implicitHeight + 24
            radius: 14
            color: KitPalette.paper
            border.color: KitPalette.line
            border.width: 1
            Item {
                id: sourceContent
                x: 12
                y: 12
                width: parent.width - 24
                implicitHeight: Math.max(40, sourceTexts.implicitHeight, sourceChange.height)
                FileIcon {
                    id: sourceIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    path: AppModel.settings.sourceFolder.toString() === "" ? ""
                                                                 : Screens.localPath(AppModel.settings.sourceFolder)
                    // Without an icon theme, the kit's folder stands in.
                    FolderIcon {
                        anchors.fill: parent
                        visible: !sourceIcon.available
                        category: "files:Documents"
                        open: 0
                    }
                }
                Column {
                    id: sourceTexts
                    anchors.left: sourceIcon.right
                    anchors.leftMargin: 12
                    anchors.right: sourceChange.left
                    anchors.rightMargin: 12 + 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "sourceName"
                        width: parent.width
                        text: Screens.folderName(AppModel.settings.sourceFolder)
                        font: Fonts.font("Inter Tight", 16, 600, false)
                        color: KitPalette.ink
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "sourcePath"
                        width: parent.width
                        text: Screens.displayPath(AppModel.settings.sourceFolder)
                        font: Fonts.font("JetBrains Mono", 11.5, 500, false)
                        color: KitPalette.inkFaint
                        elide: Text.ElideMiddle
                    }
                }
                OutlinePill {
                    id: sourceChange
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Change\u2026"
                    onClicked: AppModel.desktop.chooseSourceFolder()
                }
            }
        }
        Item { width: 1; height: 10 }
        Item {
            objectName: "outputRow"
            width: parent.width
            height: Math.max(saveTo.implicitHeight, outputChange.height)
            Text {
                id: saveTo
                anchors.verticalCenter: parent.verticalCenter
                text: "Save to"
                font: Fonts.font("Inter Tight", 13, 600, false)
                color: KitPalette.inkSoft
            }
            Text {
                objectName: "outputPath"
                anchors.left: saveTo.right
                anchors.leftMargin: 8
                anchors.right: defaultButton.visible ? defaultButton.left : outputChange.left
                anchors.rightMargin: 8 + 6
                anchors.verticalCenter: parent.verticalCenter
                text: Screens.displayPath(AppModel.settings.outputLocation)
                font: Fonts.font("JetBrains Mono", 11.5, 500, false)
                color: KitPalette.ink
                elide: Text.ElideMiddle
            }
            Text {
                id: defaultButton
                objectName: "outputDefault"
                visible: AppModel.settings.outputFolder.toString() !== ""
                anchors.right: outputChange.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Default"
                font: Fonts.font("Inter Tight", 12, 600, false)
                color: KitPalette.accent
                TapHandler {
                    onTapped: AppModel.settings.outputFolder = ""
                }
            }
            OutlinePill {
                id: outputChange
                anchors.right: parent.right
                anchors.rightMargin: -width * 0.05
                anchors.verticalCenter: parent.verticalCenter
                scale: 0.9
                text: "Change\u2026"
                onClicked: AppModel.desktop.chooseOutputFolder()
            }
        }
        Item { width: 1; height: 2; visible: card.copies }
        Text {
            objectName: "otherDiskNote"
            visible: card.copies
            width: parent.width
            text: "Another disk than the files: they will be copied there (uses space)."
            font: Fonts.font("Inter", 11.5, 400, true)
            color: KitPalette.accent
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 14 }
        OptionSwitch {
            width: parent.width
            title: "Sort all files"
            detail: "documents, spreadsheets, slides, archives, apps, code, fonts, design files"
            checked: AppModel.settings.sortAllFiles
            onToggled: AppModel.settings.sortAllFiles = checked
        }
        Item { width: 1; height: 10 }
        OptionSwitch {
            width: parent.width
            title: "Don't rename"
            detail: "files only go into folders and keep their own names"
            checked: AppModel.settings.keepNames
            onToggled: AppModel.settings.keepNames = checked
        }
        Item { width: 1; height: 12 }
        Item {
            width: parent.width
            height: picker.implicitHeight
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Animation"
                font: Fonts.font("Inter Tight", 14, 600, false)
                color: KitPalette.ink
            }
            StylePicker {
                id: picker
                anchors.right: parent.right
                width: 230
            }
        }
        Item { width: 1; height: 20 }
        InkPill {
            objectName: "sortButton"
            width: parent.width
            height: 46
            text: Screens.sortLabel(AppModel.settings.sourceFolder)
            onClicked: AppModel.session.start([AppModel.settings.sourceFolder])
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "nothing is moved: undo anytime \u2713"
            font: Fonts.font("Caveat", 19, 700, false)
            color: KitPalette.accent
        }
        Item { width: 1; height: 10; visible: AppModel.history.undoNote !== "" }
        Text {
            objectName: "undoNote"
            visible: AppModel.history.undoNote !== ""
            width: parent.width
            text: AppModel.history.undoNote
            font: Fonts.font("Inter", 12.5, 400, true)
            color: KitPalette.inkSoft
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 10; visible: AppModel.session.error !== "" }
        Text {
            objectName: "errorLine"
            visible: AppModel.session.error !== ""
            width: parent.width
            text: AppModel.session.error
            font: Fonts.font("Inter", 12.5, 400, true)
            color: KitPalette.accent
            wrapMode: Text.Wrap
        }
    }
}
