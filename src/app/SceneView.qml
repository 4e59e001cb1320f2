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
        reduceMotion: DesktopMotion.reduce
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

    Backdrop {
        anchors.fill: parent
        targeted: scene.targeted
    }

    // One frame of the scene, back to front; blurred at the end of a sort (below) where the
    // renderer can run the blur (Qt Quick's software renderer cannot: there the scene stays
    // sharp).
    Item {
        id: content
        objectName: "sceneContent"
        anchors.fill: parent

        FaintLogo {
            id: faintLogo
            readonly property bool bubble: scene.planStyle === SceneStyle.Bubble
            readonly property real side: scene.blobRadius * (bubble ? 1.9 : 1.75)
            x: scene.blobCenter.x - side / 2
            y: scene.blobCenter.y - side / 2
            width: side
            height: side
            opacity: bubble ? 0.8 : scene.stage === "idle" ? 1
                   : (scene.stage === "collecting" || scene.stage === "sorting") ? 0.6 : 0
            visible: opacity > 0
            Behavior on opacity {
                enabled: !faintLogo.bubble
                NumberAnimation { duration: 500; easing.type: Easing.InOutQuad }
            }
        }

        // The two captions under the blob (or under the duplicates card when there is one).
        Text {
            objectName: "dropCaption"
            text: "drop the whole shoot here"
            font: Fonts.font("Fraunces", 18, 500, true)
            color: KitPalette.accent
            x: scene.blobCenter.x - width / 2
            y: scene.captionTop + 26 - height / 2
            opacity: scene.stage === "idle" ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
        }
        Text {
            id: messCaption
            objectName: "messCaption"
            text: "a total mess"
            font: Fonts.font("Fraunces", 15, 500, true)
            color: KitPalette.inkFaint
            x: scene.blobCenter.x - width / 2
            y: scene.captionTop + 26 - height / 2
            opacity: 0
            // Into the gathering it fades in late, easing in; out of it, at once, easing out.
            states: State {
                name: "shown"
                when: scene.stage === "collecting"
                PropertyChanges { target: messCaption; opacity: 1 }
            }
            transitions: [
                Transition {
                    to: "shown"
                    SequentialAnimation {
                        PauseAnimation { duration: 300 }
                        NumberAnimation {
                            property: "opacity"
                            duration: 350
                            easing.type: Easing.InQuad
                        }
                    }
                },
                Transition {
                    from: "shown"
                    NumberAnimation {
                        property: "opacity"
                        duration: 300
                        easing.type: Easing.OutQuad
                    }
                }
            ]
        }

        // The start card of the idle scene.
        Loader {
            active: scene.stage === "idle"
            source: "StartCard.qml"
            x: 0.7 * view.width - (item ? item.width / 2 : 0)
            y: 184 + (view.height - 184) / 2 - 10 - (item ? item.implicitHeight / 2 : 0)
        }

        Header {
            width: content.width
            controller: scene
        }
        StatsBar {
            objectName: "statsBar"
            width: content.width - 48
            x: 24
            y: 128 - height / 2
            totals: scene.totals
        }
        Repeater {
            model: scene.labels
            delegate: ColumnLabel {
                required property var modelData
                objectName: "columnLabel:" + modelData.text
                text: modelData.text
                x: modelData.x - width / 2
                y: modelData.y - height / 2
            }
        }

        // The cards of the frame, each at its place in the layout: a card's roles change only
        // when their values do, so a resting card costs nothing per frame.
        Repeater {
            id: cardViews
            model: scene.cardModel
            delegate: CardView {
                id: cardView
                required property bool placed
                required property rect place
                required category
                required title
                required count
                required glow
                required wobble
                required flash
                required plusN
                required plusT
                required doneAge
                required doneScale
                required lift
                required fan
                required appear
                objectName: "card:" + category
                // A card the layout has no place for yet is not drawn (nor its shadows).
                visible: placed && appear > 0
                // A card coming or going passes beneath the others: a new card fades in under
                // the one springing away from its place.
                z: appear < 1 ? -1 : 0
                x: place.x
                y: place.y
                width: place.width
                height: place.height
                still: scene.reduceMotion
                hovered: scene.hoveredKey === category

                TapHandler { onTapped: scene.openCard(cardView.category) }
                DropArea {
                    anchors.fill: parent
                    keys: ["text/plain"]
                    onDropped: function (drop) {
                        if (drop.hasUrls || !drop.hasText)
                            return
                        if (scene.dropOnCard([drop.text], cardView.category))
                            drop.accept(Qt.CopyAction)
                    }
                }
            }
        }

        // Every moving thing: blob, tiles, flights, landings, confetti. Over the cards, taking
        // no pointer input.
        TileCanvas {
            id: tiles
            objectName: "tileCanvas"
            anchors.fill: parent
            frameSource: scene
        }

        // The new name of a re-named file over its tile.
        Repeater {
            model: scene.newNames
            delegate: Item {
                required property var modelData
                x: modelData.x - nameText.width / 2 - 8
                y: modelData.top - nameText.implicitHeight - 12
                width: nameText.width + 16
                height: nameText.implicitHeight + 6
                opacity: modelData.opacity
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "white"
                    border.color: KitPalette.pink
                    border.width: 1
                }
                Text {
                    id: nameText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 260)
                    text: modelData.text
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font: Fonts.font("JetBrains Mono", 10, 500, false)
                    color: KitPalette.ink
                }
            }
        }

        // After the sort, the name of the file under the pointer, kept inside the window.
        Item {
            objectName: "peekLabel"
            visible: scene.stage === "done" && scene.peekName !== ""
            x: Math.max(8, Math.min(view.width - width - 8, scene.peekCenter.x - width / 2))
            y: scene.peekCenter.y - height / 2
            width: peekText.implicitWidth + 18
            height: 22
            Capsule {
                anchors.fill: parent
                anchors.margins: -margin
                color: "white"
                borderColor: KitPalette.pink
                borderWidth: 1
                shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.15)
                shadowRadius: 6
                shadowOffsetY: 2
            }
            Text {
                id: peekText
                anchors.centerIn: parent
                text: scene.peekName
                textFormat: Text.PlainText
                font: Fonts.font("JetBrains Mono", 11, 500, false)
                color: KitPalette.ink
            }
        }
    }

    SceneBlur {
        objectName: "endBlur"
        anchors.fill: parent
        source: GraphicsInfo.api !== GraphicsInfo.Software ? content : null
        radius: scene.endBlur
    }

    // The typed sentence of the end, over the blurred scene.
    Loader {
        active: scene.showsEndLine
        anchors.centerIn: parent
        sourceComponent: EndLine {
            start: scene.frameTime
            now: scene.frameTime
            delay: 1.15
            bubble: scene.planStyle === SceneStyle.Bubble
            lines: function (t) { return scene.endLine(t) }
            Component.onCompleted: start = scene.frameTime
        }
    }

    // The bar of the finished sort, sliding in from the bottom edge.
    ResultBar {
        id: resultBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: parent.height
        controller: scene
        readonly property bool shown: scene.stage === "done"
        visible: opacity > 0
        opacity: shown ? 1 : 0
        y: shown ? 0 : 120
        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
    }

    // The results browser over everything: it fades in scaling up from 0.97 and leaves the
    // same way; it is made while it shows or leaves.
    Loader {
        id: panel
        objectName: "resultPanelLoader"
        anchors.fill: parent
        property real shown: scene.showList ? 1 : 0
        Behavior on shown {
            NumberAnimation { duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] }
        }
        active: shown > 0
        sourceComponent: ResultPanel {
            controller: scene
            opacity: panel.shown
            scale: 0.97 + 0.03 * panel.shown
        }
    }
}
