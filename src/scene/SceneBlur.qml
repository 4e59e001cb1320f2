// A gaussian blur of `source` by `radius` points that every OpenGL path can draw, Mesa's software
// one included: the source is drawn into a texture of a quarter of its size, blurred there in two
// passes of a nine-tap shader, and the result is stretched back over the source with linear
// filtering. While the blur is slight, the sharp source shows through it; from 2 points on the
// source itself is hidden. Nothing is made or drawn while `radius` is 0. Qt Quick's software
// renderer runs no shaders: there the scene leaves this item out.
import QtQuick

Item {
    id: blur

    property Item source: null
    property real radius: 0

    readonly property bool active: radius > 0.05 && source !== null
    readonly property int factor: 4
    readonly property size lowSize: Qt.size(Math.max(1, Math.ceil(width / factor)),
                                            Math.max(1, Math.ceil(height / factor)))
    readonly property real sigma: radius / factor
    readonly property string shader: "qrc:/qt-project.org/imports/Quorrel/Scene/shaders/blur.frag.qsb"

    visible: active
    enabled: false

    ShaderEffectSource {
        id: low
        width: blur.lowSize.width
        height: blur.lowSize.height
        visible: false
        sourceItem: blur.active ? blur.source : null
        hideSource: blur.active && blur.radius >= 2
        textureSize: blur.lowSize
        smooth: true
    }
    ShaderEffect {
        id: across
        width: blur.lowSize.width
        height: blur.lowSize.height
        visible: false
        property var source: low
        property size texel: Qt.size(1 / width, 0)
        property real sigma: blur.sigma
        fragmentShader: blur.shader
    }
    ShaderEffectSource {
        id: acrossTexture
        width: blur.lowSize.width
        height: blur.lowSize.height
        visible: false
        sourceItem: blur.active ? across : null
        smooth: true
    }
    ShaderEffect {
        id: down
        width: blur.lowSize.width
        height: blur.lowSize.height
        visible: false
        property var source: acrossTexture
        property size texel: Qt.size(0, 1 / height)
        property real sigma: blur.sigma
        fragmentShader: blur.shader
    }
    // The blurred picture, stretched back to the source's size.
    ShaderEffectSource {
        anchors.fill: parent
        sourceItem: blur.active ? down : null
        smooth: true
        opacity: Math.min(1, blur.radius / 2)
    }
}
