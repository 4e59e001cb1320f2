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
        model: CounterCells {
            value: counter.value
            animated: counter.animated
            rollDuration: counter.rollDuration
        }
        delegate: Item {
            id: cell
            // The texts that take turns: after an even number of rolls the first shows the
            // character and the second the one before it, leaving while it rolls; after an odd
            // number the other way round. The one that showed the last character keeps its text
            // and leaves with it while the other takes the new one, so a change lays out one text
            // (the texts are read from an object of the model's, so that a new character makes
            // no string in the QML engine's heap).
            required property CounterTexts texts
            required property int rolls
            required property int place
            required property bool startsGroup
            // 0 when a new character has just come, 1 once it rests: each change rolls anew
            // from the start, moved by the cells' clock.
            readonly property real progress: cell.texts ? cell.texts.progress : 1
            readonly property bool rolling: cell.texts ? cell.texts.rolling : false
            readonly property bool evenComes: cell.rolls % 2 === 0
            objectName: "counterPlace" + place

            // A digit group is set `gap` apart from the one to its left.
            width: box.x + box.width
            height: box.height

            Item {
                id: box
                x: cell.startsGroup ? counter.gap : 0
                width: cell.evenComes ? even.implicitWidth : odd.implicitWidth
                height: cell.evenComes ? even.implicitHeight : odd.implicitHeight
                clip: cell.rolling

                Text {
                    id: even
                    visible: cell.evenComes || cell.rolling
                    text: cell.texts ? cell.texts.even : ""
                    textFormat: Text.PlainText
                    font: counter.font
                    color: counter.color
                    y: (cell.evenComes ? 1 - cell.progress : -cell.progress) * 0.6 * height
                    opacity: cell.evenComes ? cell.progress : 1 - cell.progress
                }
                Text {
                    id: odd
                    visible: !cell.evenComes || cell.rolling
                    text: cell.texts ? cell.texts.odd : ""
                    textFormat: Text.PlainText
                    font: counter.font
                    color: counter.color
                    y: (cell.evenComes ? -cell.progress : 1 - cell.progress) * 0.6 * height
                    opacity: cell.evenComes ? 1 - cell.progress : cell.progress
                }
            }
        }
    }
}
