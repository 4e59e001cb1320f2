// A number in digit groups: the locale's grouping, with groups set `gap` apart where the locale
// separates them with spaces. A changed value rolls in from below.
import QtQuick
import Quorrel.Scene

Row {
    id: counter

    property int value: 0
    property font font
    property real gap: 3.5
    property color color: "black"
    property bool animated: true

    readonly property var groups: SceneTexts.counterGroups(value)

    spacing: gap

    // One text per group, kept while the number of groups stays (the texts only change).
    Repeater {
        model: counter.groups.length
        delegate: Text {
            required property int index
            text: counter.groups[index] || ""
            font: counter.font
            color: counter.color
        }
    }

    // The roll: the whole number rises into place on every change.
    transform: Translate { id: roll }
    onValueChanged: if (animated) rise.restart()
    NumberAnimation {
        id: rise
        target: roll
        property: "y"
        from: 4
        to: 0
        duration: 300
        easing.type: Easing.OutBack
    }
}
