// A sort option of the start card: a title and a wrapping detail on the left, a pink-tinted
// switch on the right, bound by the caller.
import QtQuick
import QtQuick.Templates as T
import Quorrel.Kit

T.Switch {
    id: control

    property string title
    property string detail

    implicitWidth: 376
    implicitHeight: Math.max(label.implicitHeight, track.height)
    padding: 0
    rightPadding: 38 + 12

    indicator: Rectangle {
        id: track
        x: control.width - width
        y: (control.height - height) / 2
        width: 38
        height: 22
        radius: 11
        color: control.checked ? KitPalette.pink : KitPalette.line
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 18
            height: 18
            radius: 9
            color: "white"
        }
    }
    contentItem: Column {
        id: label
        spacing: 1
        Text {
            width: parent.width
            text: control.title
            font: Fonts.font("Inter Tight", 14, 600, false)
            color: KitPalette.ink
        }
        Text {
            width: parent.width
            text: control.detail
            font: Fonts.font("Inter", 12, 400, true)
            color: KitPalette.inkSoft
            wrapMode: Text.Wrap
        }
    }
}
