// The sentence typed over a finished sort, letter by letter with a blinking caret. `lines` gives
// what shows at a moment of the line's clock: seconds since the view appeared, less `delay`.
// It takes no pointer input.
import QtQuick
import Quorrel.Kit

Column {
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

    spacing: 6
    enabled: false

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 2
        Text {
            objectName: "endLine1"
            text: endLine.shown.line1 || ""
            font: Fonts.font("Inter Tight", 64, 700, false, endLine.bubble ? -1 : -2.4)
            color: KitPalette.ink
        }
        Rectangle {
            visible: !!endLine.shown.caret1
            anchors.verticalCenter: parent.verticalCenter
            width: 5
            height: 58
            color: KitPalette.accent
            opacity: endLine.shown.caretOpacity || 0
        }
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 2
        opacity: endLine.shown.caret2 ? 1 : 0
        Text {
            objectName: "endLine2"
            text: endLine.bubble ? (endLine.shown.word || "") : (endLine.shown.line2 || "")
            font: endLine.bubble ? Fonts.font("Fraunces", 58, 500, true, -0.6)
                                 : Fonts.font("Caveat", 46, 700, false)
            color: KitPalette.accent
        }
        Text {
            visible: endLine.bubble
            text: endLine.shown.line2 || ""
            font: Fonts.font("Inter Tight", 58, 700, false, -0.6)
            color: KitPalette.ink
        }
        Rectangle {
            visible: !!endLine.shown.caret2
            anchors.verticalCenter: parent.verticalCenter
            width: 5
            height: endLine.bubble ? 52 : 40
            color: KitPalette.accent
            opacity: endLine.shown.caretOpacity || 0
        }
    }
}
