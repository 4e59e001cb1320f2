// The sort scene: the idle drop screen, the running sort and the finished sort. The controller
// owns the scene's model and runs its frames; the layers below draw from what it publishes.
import QtQuick
import Quorrel.App
import Quorrel.Kit
import Quorrel.Scene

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

    // The two captions under the blob.
    Text {
        text: "drop the whole shoot here"
        font: Fonts.font("Fraunces", 18, 500, true)
        color: KitPalette.accent
        x: scene.blobCenter.x - width / 2
        y: scene.blobCenter.y + scene.blobRadius + 26 - height / 2
        opacity: scene.stage === "idle" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
    }
    Text {
        text: "a total mess"
        font: Fonts.font("Fraunces", 15, 500, true)
        color: KitPalette.inkFaint
        x: scene.blobCenter.x - width / 2
        y: scene.blobCenter.y + scene.blobRadius + 26 - height / 2
        opacity: scene.stage === "collecting" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    }

    // Every moving thing: blob, tiles, flights, landings, confetti. Over the cards, taking no
    // pointer input.
    TileCanvas {
        id: tiles
        objectName: "tileCanvas"
        anchors.fill: parent
        z: 10
        frameSource: scene
    }

    // The start card of the idle scene.
    Loader {
        active: scene.stage === "idle"
        source: "StartCard.qml"
        x: 0.7 * view.width - (item ? item.width / 2 : 0)
        y: 184 + (view.height - 184) / 2 - 10 - (item ? item.implicitHeight / 2 : 0)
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
