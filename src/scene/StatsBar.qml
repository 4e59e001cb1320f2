// The five running totals of a sort in equal columns on a white rounded panel.
import QtQuick
import Quorrel.Kit
import Quorrel.Scene

Item {
    id: bar

    // "files", "videos", "photos", "folders", "duplicates".
    property var totals: ({})

    readonly property var columns: [
        { caption: "Total files", key: "files", dot: "transparent", accent: true },
        { caption: "Videos", key: "videos", dot: Qt.rgba(0.6588235294117647, 0.5647058823529412, 0.9490196078431372, 1), accent: false },
        { caption: "Photos", key: "photos", dot: KitPalette.pink, accent: false },
        { caption: "Folders created", key: "folders", dot: "transparent", accent: false },
        { caption: "Duplicates found", key: "duplicates", dot: "transparent", accent: false }
    ]

    implicitHeight: 12 + 14 + 4 + 34 + 12

    // The panel and its shadow, one picture.
    PanelShadow {
        cornerRadius: 20
        blur: 14
        offsetY: 5
        shadowColor: Qt.rgba(KitPalette.shadow.r, KitPalette.shadow.g, KitPalette.shadow.b, 0.1)
        panelColor: KitPalette.card
        edgeColor: KitPalette.line
        edgeWidth: 1
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: bar.columns
            delegate: Column {
                required property var modelData
                width: bar.width / 5
                leftPadding: 16
                spacing: 4
                Row {
                    spacing: 5
                    Rectangle {
                        visible: modelData.dot !== "transparent"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: modelData.dot
                    }
                    Text {
                        text: modelData.caption.toUpperCase()
                        font: Fonts.font("Inter Tight", 9.5, 600, false, 0.8)
                        color: KitPalette.inkFaint
                    }
                }
                Counter {
                    objectName: "stat:" + modelData.key
                    value: bar.totals[modelData.key] || 0
                    font: Fonts.font("Inter Tight", 27, 700, false, -0.8)
                    gap: 6
                    color: modelData.accent ? KitPalette.accent : KitPalette.ink
                }
            }
        }
    }
}
