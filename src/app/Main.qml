// The one main window: the setup screen while models are missing, otherwise the sort scene;
// the past-sorts sheet over it; the menus; and the settings window.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quorrel.App
import Quorrel.Scene

ApplicationWindow {
    id: window

    readonly property int contentMinimumWidth: 1060
    readonly property int contentMinimumHeight: 700

    title: "Quorrel"
    width: 1280
    height: 800 + (menuBar ? menuBar.implicitHeight : 0)
    minimumWidth: contentMinimumWidth
    minimumHeight: contentMinimumHeight + (menuBar ? menuBar.implicitHeight : 0)
    visible: true
    color: "white"

    // Closing the main window ends the application.
    onClosing: Qt.quit()

    menuBar: MenuBar {
        Menu {
            title: "&Quorrel"
            MenuItem { text: "About Quorrel"; onTriggered: about.open() }
            MenuItem { text: "Past Sorts…"; onTriggered: AppModel.showPastSorts = true }
            MenuItem {
                text: "Sounds"
                checkable: true
                checked: AppModel.settings.sounds
                onToggled: AppModel.settings.sounds = checked
            }
            Menu {
                title: "Animation"
                MenuItem {
                    text: SceneTexts.styleTitle(SceneStyle.Bubble)
                    checkable: true
                    checked: AppModel.settings.animationStyle === SceneStyle.Bubble
                    onTriggered: AppModel.settings.animationStyle = SceneStyle.Bubble
                }
                MenuItem {
                    text: SceneTexts.styleTitle(SceneStyle.CloseUp)
                    checkable: true
                    checked: AppModel.settings.animationStyle === SceneStyle.CloseUp
                    onTriggered: AppModel.settings.animationStyle = SceneStyle.CloseUp
                }
            }
            MenuItem { action: settingsAction }
            MenuItem { action: quitAction }
        }
        Menu {
            title: "&File"
            MenuItem { action: newShootAction }
        }
        Menu {
            title: "&Help"
            MenuItem { text: "Copy Diagnostics"; onTriggered: AppModel.copyDiagnostics() }
            MenuItem {
                text: "Show Diagnostics in File Manager"
                onTriggered: AppModel.showDiagnosticsInFinder()
            }
        }
    }

    Action {
        id: newShootAction
        text: "New Shoot"
        shortcut: "Ctrl+N"
        onTriggered: AppModel.newShoot()
    }
    Action {
        id: settingsAction
        text: "Settings…"
        shortcut: "Ctrl+,"
        onTriggered: {
            settingsWindow.show()
            settingsWindow.raise()
            settingsWindow.requestActivate()
        }
    }
    Action {
        id: quitAction
        text: "Quit Quorrel"
        shortcut: StandardKey.Quit
        onTriggered: Qt.quit()
    }

    // Exactly one screen, chosen by the phase.
    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        anchors.topMargin: AppModel.phase === AppModel.Setup ? 28 : 0
        source: AppModel.phase === AppModel.Setup ? "SetupPane.qml" : "SceneView.qml"
    }

    // The past-sorts sheet, made anew each time it is shown.
    Popup {
        id: pastSorts
        objectName: "pastSortsSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: AppModel.showPastSorts
        onClosed: AppModel.showPastSorts = false
        contentItem: Loader {
            active: pastSorts.visible
            source: "PastSortsView.qml"
        }
    }

    Dialog {
        id: about
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Quorrel"
        standardButtons: Dialog.Ok
        Label {
            text: "Sorts a pile of files into category folders, entirely on this computer."
        }
    }

    Window {
        id: settingsWindow
        objectName: "settingsWindow"
        title: "Quorrel Settings"
        color: "white"
        width: settingsContent.item ? settingsContent.item.implicitWidth : 520
        height: settingsContent.item ? settingsContent.item.implicitHeight : 360
        Loader {
            id: settingsContent
            anchors.fill: parent
            active: settingsWindow.visible
            source: "SettingsView.qml"
        }
    }
}
