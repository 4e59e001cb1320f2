// A file's square picture: its thumbnail scaled to fill, or AudioArt when it has none, with
// corners rounded by `radius` (36 by 36, rounded by 8, unless set otherwise). The thumbnail
// provider rounds the picture once at the size shown, so no mask is drawn per frame.
import QtQuick

Item {
    id: thumb

    // "image://thumbs/<id>", or empty for a file without a thumbnail.
    property url source
    property real radius: 8

    width: 36
    height: 36

    Image {
        id: picture
        objectName: "thumbPicture"
        anchors.fill: parent
        source: thumb.source.toString() === ""
                ? "" : thumb.source + "?side=" + thumb.width + "&radius=" + thumb.radius
        sourceSize: Qt.size(thumb.width, thumb.height)
        cache: false
        asynchronous: false
        visible: status === Image.Ready
    }
    AudioArt {
        objectName: "thumbArt"
        anchors.fill: parent
        radius: thumb.radius
        visible: picture.status !== Image.Ready
    }
}
