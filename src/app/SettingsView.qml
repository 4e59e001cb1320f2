// The settings window's content: the animation style, the two sort options, the sounds switch, the folder
// to sort, the place for sorted folders and where models install from (a folder or an address),
// in the desktop's own form style. It keeps nothing
// itself: every control writes AppModel.settings at once, so the menus and the start card always
// agree with it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorrel.App
import Quorrel.Scene

Pane {
    id: window

    implicitWidth: 520
    implicitHeight: form.implicitHeight + 48
    padding: 0

    ColumnLayout {
        id: form
        objectName: "settingsForm"
        x: 24
        y: 24
        width: window.width - 48
        spacing: 10

        RowLayout {
            Label { text: "Animation"; Layout.alignment: Qt.AlignTop; Layout.preferredWidth: 150 }
            ColumnLayout {
                RadioButton {
                    objectName: "styleBubble"
                    text: SceneTexts.styleTitle(SceneStyle.Bubble)
                    checked: AppModel.settings.animationStyle === SceneStyle.Bubble
                    onToggled: if (checked) AppModel.settings.animationStyle = SceneStyle.Bubble
                }
                RadioButton {
                    objectName: "styleCloseUp"
                    text: SceneTexts.styleTitle(SceneStyle.CloseUp)
                    checked: AppModel.settings.animationStyle === SceneStyle.CloseUp
                    onToggled: if (checked) AppModel.settings.animationStyle = SceneStyle.CloseUp
                }
            }
        }
        CheckBox {
            objectName: "sortAllFiles"
            Layout.leftMargin: 156
            text: "Sort all files (documents, archives, apps\u2026)"
            checked: AppModel.settings.sortAllFiles
            onToggled: AppModel.settings.sortAllFiles = checked
        }
        CheckBox {
            objectName: "keepNames"
            Layout.leftMargin: 156
            text: "Don't rename (files keep their own names)"
            checked: AppModel.settings.keepNames
            onToggled: AppModel.settings.keepNames = checked
        }
        CheckBox {
            objectName: "sounds"
            Layout.leftMargin: 156
            text: "Sounds"
            checked: AppModel.settings.sounds
            onToggled: AppModel.settings.sounds = checked
        }
        RowLayout {
            Label { text: "Folder to sort"; Layout.preferredWidth: 150 }
            Label {
                objectName: "sourcePath"
                Layout.fillWidth: true
                text: Screens.displayPath(AppModel.settings.sourceFolder)
                elide: Text.ElideMiddle
            }
            Button { text: "Change\u2026"; onClicked: AppModel.desktop.chooseSourceFolder() }
        }
        RowLayout {
            Label { text: "Save sorted folders to"; Layout.preferredWidth: 150 }
            Label {
                objectName: "outputPath"
                Layout.fillWidth: true
                text: Screens.displayPath(AppModel.settings.outputLocation)
                elide: Text.ElideMiddle
            }
            Button { text: "Change\u2026"; onClicked: AppModel.desktop.chooseOutputFolder() }
            Button {
                objectName: "outputDefault"
                visible: AppModel.settings.outputFolder.toString() !== ""
                text: "Default"
                onClicked: AppModel.settings.outputFolder = ""
            }
        }
        RowLayout {
            Label { text: "Install models from"; Layout.preferredWidth: 150 }
            TextField {
                id: mirrorField
                objectName: "modelMirror"
                Layout.fillWidth: true
                text: AppModel.settings.modelMirror
                placeholderText: "the usual download"
                selectByMouse: true
                onEditingFinished: AppModel.settings.modelMirror = text
            }
            Button {
                objectName: "modelMirrorChoose"
                text: "Choose…"
                onClicked: AppModel.installer.chooseModelMirrorFolder()
            }
            Button {
                objectName: "modelMirrorDefault"
                visible: AppModel.settings.modelMirror !== ""
                text: "Default"
                onClicked: AppModel.settings.modelMirror = ""
            }
        }
    }
}
