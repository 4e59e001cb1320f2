// A number in digit groups: the locale's grouping, with groups set `gap` apart where the locale
// separates them with spaces. When the value changes, each character that changed rolls: the new
// one rises into its place from below as the old one leaves upwards, both fading, over
// `rollDuration` milliseconds, easing out; characters that stay the same do not move. Places
// count from the right, so the units roll and a new leading digit comes in on its own. The cells
// come from CounterCells, which announces only the characters that changed: a new value makes no
// item anew and runs the bindings of those cells alone.
import QtQuick
import Quorrel.Scene

Row {
    id: counter

    property int value: 0
    property font font
    property real gap: 3.5
    property color color: "black"
    property bool animated: true
    property int rollDuration: 200

    Repeater {
        model: CounterCells { value: counter.value }
        delegate: Item {
            id: cell
            required property string character
            // The character shown before the last change, leaving while it rolls.
            required property string leaving
            required property int rolls
            required property int place
            required property bool startsGroup
            // 0 when a new character has just come, 1 once it rests.
            property real progress: 1
            property bool animated: counter.animated
            readonly property bool rolling: roll.running
            objectName: "counterPlace" + place

            // A digit group is set `gap` apart from the one to its left.
            width: box.x + box.width
            height: box.height

            onRollsChanged: {
                if (cell.animated) {
                    roll.restart()
                } else {
                    roll.stop()
                    progress = 1
                }
            }

            NumberAnimation {
                id: roll
                target: cell
                property: "progress"
                from: 0
                to: 1
                duration: counter.rollDuration
                easing.type: Easing.OutQuad
            }
            Item {
                id: box
                x: cell.startsGroup ? counter.gap : 0
                width: shown.implicitWidth
                height: shown.implicitHeight
                clip: cell.rolling

                Text {
                    id: shown
                    text: cell.character
                    font: counter.font
                    color: counter.color
                    y: (1 - cell.progress) * 0.6 * height
                    opacity: cell.progress
                }
                Text {
                    id: leavingText
                    visible: cell.rolling
                    text: cell.leaving
                    font: counter.font
                    color: counter.color
                    y: -cell.progress * 0.6 * height
                    opacity: 1 - cell.progress
                }
            }
        }
    }
}
