// The sentence typed over a finished sort, letter by letter with a blinking caret. `lines` gives
// what shows at a moment of the line's clock: seconds since the view appeared, less `delay`.
// It takes no pointer input. Every place below is a binding on the texts' own widths, so the
// caret stands after the last letter drawn in the very frame that letter appears (a positioner
// would place it one frame late, over the letter).
import QtQuick
import Quorrel.Kit

Item {
    id: endLine

    // A function of t returning "line1", "word", "line2", "caret1", "caret2", "caretOpacity".
    property var lines: null
    property real delay: 1.15
    property bool bubble: true
    // The clock: set from the frame loop (seconds on the scene's clock).
    property real now: 0
    property real start: 0
    readonly property real t: now - start - delay
    readonly property var shown: lines ? lines(t) : ({})

    readonly property real spacing: 6
    readonly property real caretGap: 2
    readonly property real caretWidth: 5

    implicitWidth: Math.max(row1.width, row2.width)
    implicitHeight: row1.height + spacing + row2.height
    enabled: false

    Item {
        id: row1
        x: (endLine.width - width) / 2
        width: line1.implicitWidth + (caret1.visible ? endLine.caretGap + endLine.caretWidth : 0)
        height: Math.max(line1.implicitHeight, caret1.height)
        Text {
            id: line1
            objectName: "endLine1"
            anchors.verticalCenter: parent.verticalCenter
            text: endLine.shown.line1 || ""
            font: Fonts.font("Inter Tight", 64, 700, false, endLine.bubble ? -1 : -2.4)
            color: KitPalette.ink
        }
        Rectangle {
            id: caret1
            objectName: "endCaret1"
            visible: !!endLine.shown.caret1
            x: line1.implicitWidth + endLine.caretGap
            anchors.verticalCenter: parent.verticalCenter
            width: endLine.caretWidth
            height: 58
            color: KitPalette.accent
            opacity: endLine.shown.caretOpacity || 0
        }
    }
    Item {
        id: row2
        x: (endLine.width - width) / 2
        y: row1.height + endLine.spacing
        width: rest.x + rest.width + (caret2.visible ? endLine.caretGap + endLine.caretWidth : 0)
        height: Math.max(word.implicitHeight, rest.implicitHeight, caret2.height)
        opacity: endLine.shown.caret2 ? 1 : 0
        Text {
            id: word
            objectName: "endLine2"
            anchors.verticalCenter: parent.verticalCenter
            text: endLine.bubble ? (endLine.shown.word || "") : (endLine.shown.line2 || "")
            font: endLine.bubble ? Fonts.font("Fraunces", 58, 500, true, -0.6)
                                 : Fonts.font("Caveat", 46, 700, false)
            color: KitPalette.accent
        }
        Text {
            id: rest
            objectName: "endLine2Rest"
            visible: endLine.bubble
            x: word.implicitWidth
            width: visible ? implicitWidth : 0
            anchors.verticalCenter: parent.verticalCenter
            text: endLine.shown.line2 || ""
            font: Fonts.font("Inter Tight", 58, 700, false, -0.6)
            color: KitPalette.ink
        }
        Rectangle {
            id: caret2
            objectName: "endCaret2"
            visible: !!endLine.shown.caret2
            x: rest.x + rest.width + endLine.caretGap
            anchors.verticalCenter: parent.verticalCenter
            width: endLine.caretWidth
            height: endLine.bubble ? 52 : 40
            color: KitPalette.accent
            opacity: endLine.shown.caretOpacity || 0
        }
    }
}
