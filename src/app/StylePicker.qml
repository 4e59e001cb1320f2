// The animation style as two segments, "Central bubble" and "Close-up", bound to the stored
// "animationStyle" setting.
import QtQuick
import Quorrel.Kit
import Quorrel.App
import Quorrel.Scene

Rectangle {
    id: picker

    implicitWidth: 230
    implicitHeight: 28
    radius: 7
    color: KitPalette.paper
    border.color: KitPalette.line
    border.width: 1

    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            model: [SceneStyle.Bubble, SceneStyle.CloseUp]
            delegate: Rectangle {
                required property int modelData
                readonly property bool chosen: AppModel.settings.animationStyle === modelData
                objectName: modelData === SceneStyle.Bubble ? "style-bubble" : "style-closeUp"
                width: (picker.width - 4) / 2
                height: picker.height - 4
                radius: 5
                color: chosen ? "white" : "transparent"
                border.color: chosen ? KitPalette.line : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: SceneTexts.styleTitle(modelData)
                    font: Fonts.font("Inter Tight", 12, 600, false)
                    color: chosen ? KitPalette.ink : KitPalette.inkSoft
                }
                TapHandler {
                    onTapped: AppModel.settings.animationStyle = modelData
                }
            }
        }
    }
}
