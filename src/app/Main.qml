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

    // A menu as wide as its widest item, so that no item is cut.
    component FittedMenu: Menu {
        width: {
            let widest = 0
            for (let i = 0; i < count; ++i) {
                const item = itemAt(i)
                if (item)
                    widest = Math.max(widest, item.implicitWidth)
            }
            return Math.max(200, widest + leftPadding + rightPadding)
        }
    }
    // A menu item that shows its keyboard shortcut at its right edge.
    component KeyedItem: MenuItem {
        id: keyed
        property string keys: ""
        // Measured outside the content item: ids inside it would make its assignment immediate.
        TextMetrics { id: labelMetrics; font: keyed.font; text: keyed.text }
        TextMetrics { id: keysMetrics; font: keyed.font; text: keyed.keys }
        contentItem: Item {
            readonly property real indicatorPadding: keyed.checkable && keyed.indicator ? keyed.indicator.width + keyed.spacing : 0
            implicitWidth: indicatorPadding + labelMetrics.advanceWidth + (keyed.keys !== "" ? 32 + keysMetrics.advanceWidth : 0)
            implicitHeight: labelMetrics.height
            Text {
                x: parent.indicatorPadding
                anchors.verticalCenter: parent.verticalCenter
                text: keyed.text
                font: keyed.font
                color: keyed.highlighted ? keyed.palette.highlightedText : keyed.palette.text
            }
            Text {
                objectName: "menuKeys"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: keyed.keys
                font: keyed.font
                color: keyed.highlighted ? keyed.palette.highlightedText : keyed.palette.mid
            }
        }
    }

    menuBar: MenuBar {
        FittedMenu {
            title: "&Quorrel"
            KeyedItem { text: "About Quorrel"; onTriggered: about.open() }
            KeyedItem { text: "Past Sorts…"; onTriggered: AppModel.history.sheetOpen = true }
            KeyedItem {
                text: "Sounds"
                checkable: true
                checked: AppModel.settings.sounds
                onToggled: AppModel.settings.sounds = checked
            }
            FittedMenu {
                title: "Animation"
                KeyedItem { objectName: "styleBubble"; action: bubbleAction }
                KeyedItem { objectName: "styleCloseUp"; action: closeUpAction }
            }
            KeyedItem { action: settingsAction; keys: "Ctrl+," }
            KeyedItem { action: quitAction; keys: "Ctrl+Q" }
        }
        FittedMenu {
            title: "&File"
            KeyedItem { action: newShootAction; keys: "Ctrl+N" }
        }
        FittedMenu {
            objectName: "helpMenu"
            title: "&Help"
            KeyedItem { text: "Copy Diagnostics"; onTriggered: AppModel.desktop.copyDiagnostics() }
            KeyedItem {
                text: "Show Diagnostics in File Manager"
                onTriggered: AppModel.desktop.showDiagnosticsInFinder()
            }
        }
    }

    // One style is always chosen: choosing the chosen one again keeps it.
    ActionGroup {
        id: styleGroup
        exclusive: true
    }
    Action {
        id: bubbleAction
        text: SceneTexts.styleTitle(SceneStyle.Bubble)
        checkable: true
        checked: AppModel.settings.animationStyle === SceneStyle.Bubble
        ActionGroup.group: styleGroup
        onTriggered: AppModel.settings.animationStyle = SceneStyle.Bubble
    }
    Action {
        id: closeUpAction
        text: SceneTexts.styleTitle(SceneStyle.CloseUp)
        checkable: true
        checked: AppModel.settings.animationStyle === SceneStyle.CloseUp
        ActionGroup.group: styleGroup
        onTriggered: AppModel.settings.animationStyle = SceneStyle.CloseUp
    }

    Action {
        id: newShootAction
        objectName: "newShootAction"
        text: "New Shoot"
        onTriggered: AppModel.session.newShoot()
    }
    // New Shoot acts whichever of the application's windows has the keyboard.
    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.ApplicationShortcut
        onActivated: newShootAction.trigger()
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
        shortcut: "Ctrl+Q"
        onTriggered: Qt.quit()
    }

    // Exactly one screen, chosen by the phase.
    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        anchors.topMargin: AppModel.session.phase === SortSession.Setup ? 28 : 0
        source: AppModel.session.phase === SortSession.Setup ? "SetupPane.qml" : "SceneView.qml"
    }

    // The past-sorts sheet, made anew each time it is shown.
    Popup {
        id: pastSorts
        objectName: "pastSortsSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: AppModel.history.sheetOpen
        onClosed: AppModel.history.sheetOpen = false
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
        Column {
            spacing: 8
            Label {
                objectName: "aboutVersion"
                text: "Version " + Screens.version()
            }
            Label {
                text: "Sorts a pile of files into category folders, entirely on this computer."
            }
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
