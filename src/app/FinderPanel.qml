// The browser of a finished sort: a search with suggested words, the folder focus chip, "Unsort"
// and "Show in File Manager", then every sorted file in one section per output folder, two
// files a line. Only the lines on screen exist, so the list stays quick with thousands of files.
// The scene's results panel places it and owns the folder focus.
import QtQuick
import QtQuick.Controls
import Quorrel.Kit
import Quorrel.App

Rectangle {
    id: panel

    // The folder the list is narrowed to (a category key); empty shows every folder.
    property string focusKey: ""
    readonly property alias browser: browserState
    readonly property var queryEasing: [0.16, 1, 0.3, 1, 1, 1]

    color: "white"

    ResultsBrowserState {
        id: browserState
        model: AppModel
        focus: panel.focusKey
    }

    Rectangle {
        width: parent.width
        height: 1
        color: KitPalette.line
        z: 1
    }

    Flow {
        id: header
        objectName: "browserHeader"
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10

        Rectangle {
            objectName: "searchField"
            width: Math.max(200, header.width - chips.implicitWidth - 10)
            height: 42
            radius: 12
            color: KitPalette.paper
            SymbolIcon {
                id: glass
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                size: 13
                weight: 600
                color: KitPalette.inkFaint
            }
            TextInput {
                id: search
                objectName: "searchInput"
                anchors.left: glass.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                font: Fonts.font("JetBrains Mono", 15, 500, false)
                color: KitPalette.ink
                clip: true
                text: browserState.query
                onTextEdited: browserState.query = text
                Text {
                    visible: search.text === ""
                    text: "Search your shoot\u2026"
                    font: search.font
                    color: KitPalette.inkFaint
                }
            }
        }
        Row {
            id: chips
            spacing: 10
            height: 42
            SoftPill {
                objectName: "focusChip"
                visible: browserState.focusTitle !== ""
                anchors.verticalCenter: parent.verticalCenter
                active: true
                text: browserState.focusTitle
                onClicked: panel.focusKey = ""
            }
            Repeater {
                model: browserState.suggestions
                delegate: SoftPill {
                    required property string modelData
                    anchors.verticalCenter: parent.verticalCenter
                    active: browserState.query === modelData
                    text: modelData
                    onClicked: browserState.chooseSuggestion(modelData)
                }
            }
            OutlinePill {
                objectName: "unsort"
                anchors.verticalCenter: parent.verticalCenter
                text: "Unsort"
                onClicked: browserState.unsort()
            }
            InkPill {
                objectName: "showInFileManager"
                anchors.verticalCenter: parent.verticalCenter
                height: 32
                text: "Show in File Manager"
                onClicked: browserState.revealOutput()
            }
        }
    }

    ListView {
        id: grid
        objectName: "resultsGrid"
        anchors.top: header.bottom
        anchors.topMargin: 14
        anchors.bottom: parent.bottom
        x: 14
        width: parent.width - 28
        clip: true
        model: browserState
        spacing: 6
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        readonly property real column: (width - 18) / 2
        property real keptY: 0

        // A re-filed file rebuilds the sections: keep the place the user was looking at.
        Connections {
            target: browserState
            function onModelAboutToBeReset() { grid.keptY = grid.contentY }
            function onModelReset() {
                grid.contentY = Math.min(grid.keptY,
                                         Math.max(0, grid.contentHeight - grid.height))
            }
        }

        delegate: Item {
            id: line
            required property string kind
            required property string title
            required property string card
            required property real headerOpacity
            required property var files

            width: grid.width
            height: kind === "header" ? 14 + sectionTitle.implicitHeight + 4 : 42

            Row {
                visible: line.kind === "header"
                x: 2
                y: 14
                spacing: 8
                opacity: line.headerOpacity
                Behavior on opacity {
                    NumberAnimation { duration: 300; easing.type: Easing.BezierSpline
                                      easing.bezierCurve: panel.queryEasing }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 3
                    color: line.kind === "header" ? KitPalette.strongColor(line.card) : "transparent"
                }
                Text {
                    id: sectionTitle
                    text: line.title
                    font: Screens.spaced(Fonts.font("Inter Tight", 12, 700, false), 0.72)
                    color: KitPalette.inkFaint
                }
            }
            // A count, not the list itself: rows stay when a search changes their entries, so
            // their opacity can follow it smoothly.
            Repeater {
                model: line.kind === "files" ? line.files.length : 0
                delegate: FileRow {
                    required property int index
                    x: index * (grid.column + 18)
                    width: grid.column
                    height: 42
                    entry: line.files[index] || ({})
                    onReveal: (id) => browserState.revealFile(id)
                }
            }
        }

        footer: Column {
            width: grid.width
            Item { width: 1; height: 14 }
            Text {
                objectName: "nothingFound"
                visible: browserState.nothingFound !== ""
                x: 2
                width: parent.width - 4
                bottomPadding: 16
                text: browserState.nothingFound
                font: Fonts.font("Inter", 14, 400, true)
                color: KitPalette.inkFaint
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "browserFooter"
                width: parent.width
                bottomPadding: 22
                horizontalAlignment: Text.AlignHCenter
                text: "Drag a file onto another folder to re-file it. The original never moves."
                font: Fonts.font("Caveat", 21, 700, false)
                color: KitPalette.accent
                wrapMode: Text.Wrap
            }
        }
    }
}
