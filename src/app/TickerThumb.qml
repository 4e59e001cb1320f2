// A file's square picture: its thumbnail scaled to fill, or AudioArt when it has none. 36 by 36,
// rounded by 8.
import QtQuick

Item {
    id: thumb

    // "image://thumbs/<id>", or empty for a file without a thumbnail.
    property url source

    width: 36
    height: 36
    clip: true

    Image {
        id: picture
        anchors.fill: parent
        source: thumb.source
        fillMode: Image.PreserveAspectCrop
        cache: false
        asynchronous: false
        visible: status === Image.Ready
    }
    AudioArt {
        anchors.fill: parent
        visible: picture.status !== Image.Ready
    }
}
