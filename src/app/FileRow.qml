// One sorted file of the results browser: its picture, its new name with the search's first
// occurrence marked, its old name struck through; lit while hovered or found by the search,
// revealed in the file manager on a double click, and dragged (carrying its id as plain text)
// onto a card of the scene to re-file it.
import QtQuick
import Quorrel.Kit
import Quorrel.App

Item {
    id: row

    // A file entry of ResultsBrowserState: id, newName, oldName, markStart, markLength, lit,
    // opacity, dragText, hasThumb.
    property var entry: ({})
    property bool hover: hoverHandler.hovered
    readonly property bool lit: hover || entry.lit === true
    readonly property url thumbSource: entry.hasThumb ? "image://thumbs/" + entry.id : ""
    signal reveal(var id)

    implicitHeight: 42
    opacity: entry.opacity === undefined ? 1 : entry.opacity

    Behavior on opacity {
        NumberAnimation { duration: 300; easing.type: Easing.BezierSpline
                          easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] }
    }

    Rectangle {
        id: lightArea
        anchors.fill: parent
        radius: 10
        color: row.lit ? KitPalette.blush : "transparent"
    }

    // The 36-point picture shown at 30 by 30: its own corners (8, scaled to 6.7) lie inside the
    // row's rounded clip of 7, so the picture is drawn at 30 rounded by 7.
    TickerThumb {
        id: thumbFrame
        objectName: "rowThumb"
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: 7
        source: row.thumbSource
    }

    Column {
        anchors.left: thumbFrame.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        TextMetrics {
            id: metrics
            font: newName.font
            text: row.entry.newName || ""
            elide: Text.ElideMiddle
            elideWidth: newName.width
        }
        Text {
            id: newName
            objectName: "newName"
            width: parent.width
            height: Math.ceil(fontMetrics.height)
            textFormat: Text.RichText
            text: Screens.nameMarkup(row.entry.newName || "", row.entry.markStart || 0,
                                     row.entry.markLength || 0, metrics.elidedText,
                                     KitPalette.pinkLight.toString())
            font: Fonts.font("JetBrains Mono", 12.5, 500, false)
            color: KitPalette.ink
            FontMetrics { id: fontMetrics; font: newName.font }
        }
        Text {
            objectName: "oldName"
            width: Math.min(parent.width, implicitWidth)
            text: row.entry.oldName || ""
            font: Fonts.font("JetBrains Mono", 11, 400, false)
            color: KitPalette.inkFaint
            elide: Text.ElideMiddle
            // Through the drawn text only: a shortened name is narrower than its box.
            Rectangle {
                objectName: "oldNameStrike"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.width, Math.ceil(parent.contentWidth))
                height: 1
                color: KitPalette.inkFaint
            }
        }
    }

    HoverHandler { id: hoverHandler }
    TapHandler {
        onDoubleTapped: row.reveal(row.entry.id)
    }

    // What a drag carries: the file's id as plain text, with its picture as the preview.
    Item {
        id: dragItem
        width: 44
        height: 44
        visible: false
        Drag.active: dragHandler.active
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.CopyAction
        Drag.mimeData: { "text/plain": row.entry.dragText || "" }
        Drag.imageSource: (row.entry.hasThumb ? row.thumbSource : "image://thumbs/art")
                          + "?side=36&radius=8"
        Drag.hotSpot.x: 18
        Drag.hotSpot.y: 18
    }
    DragHandler {
        id: dragHandler
        target: null
    }
}
