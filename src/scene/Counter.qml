// A number in digit groups: the locale's grouping, with groups set `gap` apart where the locale
// separates them with spaces. When the value changes, each character that changed rolls: the new
// one rises into its place from below as the old one leaves upwards, both fading, over
// `rollDuration` milliseconds, easing out; characters that stay the same do not move. Places
// count from the right, so the units roll and a new leading digit comes in on its own.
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

    readonly property var groups: SceneTexts.counterGroups(value)

    spacing: gap

    Repeater {
        model: counter.groups.length
        delegate: Row {
            id: group
            required property int index
            readonly property string text: counter.groups[index] || ""
            // The characters of the groups to the right of this one, to count places from the
            // right edge of the whole number.
            readonly property int placesRight: {
                let n = 0
                for (let g = index + 1; g < counter.groups.length; ++g)
                    n += counter.groups[g].length
                return n
            }

            Repeater {
                model: group.text.length
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property int place: group.placesRight + group.text.length - 1 - index
                    readonly property string character: group.text.charAt(index)
                    // The character shown before the last change, leaving while it rolls.
                    property string rested: ""
                    property string leaving: ""
                    // 0 when a new character has just come, 1 once it rests.
                    property real progress: 1
                    readonly property bool rolling: roll.running
                    objectName: "counterPlace" + place

                    width: shown.implicitWidth
                    height: shown.implicitHeight
                    clip: rolling

                    Component.onCompleted: rested = character
                    onCharacterChanged: {
                        if (character === rested)
                            return
                        if (counter.animated && rested !== "") {
                            leaving = rested
                            roll.restart()
                        } else {
                            roll.stop()
                            progress = 1
                        }
                        rested = character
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
}
