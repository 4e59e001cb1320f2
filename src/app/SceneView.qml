// The sort scene: the idle drop screen, the running sort and the finished sort. The controller
// owns the scene's model and runs its frames; the layers below draw from what it publishes.
import QtQuick
import Quorrel.App

Item {
    id: view
    objectName: "sceneView"
    clip: true

    property alias controller: scene

    SceneController {
        id: scene
        objectName: "sceneController"
        anchors.fill: parent
    }

    // Folders from the file manager start a sort wherever they are dropped.
    DropArea {
        id: drops
        anchors.fill: parent
        keys: ["text/uri-list"]
        onContainsDragChanged: scene.targeted = containsDrag
        onDropped: function (drop) {
            if (!drop.hasUrls)
                return
            if (scene.dropUrls(drop.urls, drop.x, drop.y))
                drop.accept(Qt.CopyAction)
        }
    }

    HoverHandler {
        id: hover
        onPointChanged: {
            if (hovered)
                scene.pointerMoved(point.position.x, point.position.y)
        }
        onHoveredChanged: {
            if (!hovered)
                scene.pointerLeft()
        }
    }

    // The cards of the frame, each at its place in the layout.
    Repeater {
        model: scene.cards
        delegate: Rectangle {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            radius: 14
            color: "#FFFFFF"
            border.color: "#E6E1EA"
            Text {
                x: 10
                y: 8
                text: modelData.title + "  " + modelData.count
                font.pixelSize: 13
                color: "#2B2233"
            }
            TapHandler { onTapped: scene.openCard(modelData.key) }
            DropArea {
                anchors.fill: parent
                keys: ["text/plain"]
                onDropped: function (drop) {
                    if (drop.hasUrls || !drop.hasText)
                        return
                    if (scene.dropOnCard([drop.text], modelData.key))
                        drop.accept(Qt.CopyAction)
                }
            }
        }
    }
}
