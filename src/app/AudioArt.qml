// The picture of a file without a thumbnail (AudioArt in C++), drawn once per size and corner
// radius and served by the thumbnail provider.
import QtQuick

Image {
    property real radius: 0

    source: visible && width > 0 && height > 0
            ? "image://thumbs/art?side=" + width + "&radius=" + radius : ""
    sourceSize: Qt.size(width, height)
    asynchronous: false
}
