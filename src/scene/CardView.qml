// One category card: a white rounded panel whose header row holds the folder icon (opening as
// tiles approach), the title, the completion mark and the running count with its "+n" bubble.
// The end wave makes it wobble and flash; hovered, it lifts and fans out a few of its pictures
// above its top-right corner. Every value comes from the scene controller's frame (card levels
// and the hover spring computed in C++); the card keeps no state of its own beyond the pictures
// of a fan that is still leaving.
import QtQuick
import Quorrel.Kit
import Quorrel.Scene

Item {
    id: card

    property string category: ""
    property string title: ""
    property int count: 0
    property real glow: 0
    property real wobble: 0
    property real flash: 0
    property int plusN: 0
    property real plusT: 0
    property real doneAge: -1
    property real doneScale: 1
    property bool still: false
    property bool hovered: false
    // The pictures to fan out while hovered (QImages, at most three); empty when not hovered.
    property var fan: []

    // 0 at rest, 1 lifted: the scene binds its hover spring here (it jumps with reduce motion).
    property real lift: hovered ? 1 : 0

    // The fan's pictures: the hovered card's own, kept while a fan leaves with the lift.
    property var fanShown: []
    onFanChanged: if (hovered || fan.length > 0) fanShown = fan
    onHoveredChanged: if (hovered) fanShown = fan

    // 0 to 1 as the card is inserted (back to 0 as it is removed): it fades in, growing from
    // 0.8 of its size.
    property real appear: 1

    transformOrigin: Item.Center
    opacity: appear
    scale: (0.8 + 0.2 * appear) * (1 + wobble + 0.015 * lift)
    transform: Translate { y: -3 * card.lift }

    // At rest, the panel and its shadow are one picture; lifted or flashing, the panel is drawn
    // on its own over shadows that change, once those layers are made.
    readonly property bool layered: (card.lift > 0 || card.flash > 0)
                                    && layers.status === Loader.Ready
    PanelShadow {
        objectName: "cardPanel"
        cornerRadius: 20
        blur: 10
        offsetY: 4
        // The same shadow as the layers' resting one.
        shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.1)
        panelColor: KitPalette.card
        edgeColor: KitPalette.line
        edgeWidth: 1
        visible: !card.layered
    }

    // The layers of a lifted or flashing card. A card is first hovered or flashes some frames
    // after it comes, so they are made in the window's spare time after the card: the frame
    // that brings a wave of new cards makes only what a resting card shows. Until they are
    // there the resting picture stands in.
    Loader {
        id: layers
        anchors.fill: parent
        asynchronous: true
        sourceComponent: CardLayers { levels: cardLevels }
    }
    // What the layers and the completion mark read of the card.
    CardLevels {
        id: cardLevels
        lift: card.lift
        flash: card.flash
        layered: card.layered
        doneAge: card.doneAge
        doneScale: card.doneScale
    }

    Row {
        id: header
        x: 10
        width: card.width - 20
        height: 30
        spacing: 6

        FolderIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 17
            height: 13
            category: card.category
            open: card.glow
        }
        Text {
            id: titleText
            objectName: "cardTitle"
            anchors.verticalCenter: parent.verticalCenter
            // What the icon, the spacer, the mark, the counter and the gaps leave.
            width: Math.max(0, header.width - 17 - 4 - counter.implicitWidth
                               - (mark.visible ? 14 + 4 * header.spacing : 3 * header.spacing))
            text: card.title
            font: Fonts.font("Inter Tight", 12.5, 600, false)
            color: KitPalette.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { width: 4; height: 1 }
        // The completion mark, made in the window's spare time after the card, like its
        // layers: a card is done at the end of a sort.
        Loader {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            visible: card.doneAge >= 0
            asynchronous: true
            sourceComponent: DoneMark { levels: cardLevels }
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: counter.implicitWidth
            height: counter.implicitHeight

            Counter {
                id: counter
                objectName: "cardCounter"
                value: card.count
                font: Fonts.font("Inter Tight", 16, 700, false)
                gap: 3.5
                color: card.doneAge >= 0 ? KitPalette.accent : KitPalette.ink
                animated: !card.still
                // The card's counter follows a spring of response 0.3 s.
                rollDuration: 300
            }
            // The "+n" bubble hangs to the left of the number, rising and fading.
            Rectangle {
                visible: card.plusN > 0 && !card.still
                x: -4 - width
                y: (counter.height - height) / 2 + 3 - 6 * card.plusT
                width: plusText.implicitWidth + 10
                height: plusText.implicitHeight + 2
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.92)
                opacity: 1 - card.plusT * card.plusT
                Text {
                    id: plusText
                    anchors.centerIn: parent
                    text: "+" + card.plusN
                    font: Fonts.font("Inter Tight", 10.5, 700, false)
                    color: KitPalette.accent
                }
            }
        }
    }

    // The fan: a 34-point stack set 40 points left of the top-right corner and 26 up, each
    // picture turned and shifted from the middle one; it grows from 0.6 about its bottom and
    // fades in with the lift, and takes no pointer input. It is made when a card first has
    // pictures to fan out, not with every card.
    Loader {
        x: card.width - width - 40
        y: -26
        width: 34
        height: 34
        active: card.fanShown.length > 0
        visible: active && card.lift > 0.001
        opacity: Math.min(1, card.lift)
        transformOrigin: Item.Bottom
        scale: 0.6 + 0.4 * card.lift
        enabled: false
        sourceComponent: Item {
            id: fanView
            objectName: "cardFan"

            Repeater {
                model: 3
                delegate: Item {
                    required property int index
                    objectName: "fanPicture" + index
                    visible: index < card.fanShown.length
                    width: fanView.width
                    height: fanView.height
                    x: (index - 1) * 20
                    y: index === 1 ? -6 : 0
                    rotation: (index - 1) * 14

                    Image {
                        readonly property color shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.2)
                        readonly property real spread: SceneShadows.spread(0.17 * parent.width, 4, shadowColor)
                        x: -spread
                        y: -spread + 2
                        width: parent.width + 2 * spread
                        height: parent.height + 2 * spread
                        source: parent.visible ? SceneShadows.fitted(parent.width, parent.height, 0.17 * parent.width, 4, shadowColor) : ""
                    }
                    TileImageItem {
                        anchors.fill: parent
                        image: card.fanShown[parent.index]
                    }
                }
            }
        }
    }
}
