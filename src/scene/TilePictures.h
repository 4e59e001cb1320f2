#pragma once

#include "catalogue/MediaItem.h"

#include <QColor>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorrel::TilePictures {

// The small square pictures of the scene's tiles: a photo's thumbnail, a video frame, drawn
// sound bars, or a pastel card with a document's first page or icon and its extension. Made on
// the picture pool's threads, never on the main thread: callable from any thread at once.
// Every drawing yields a null image when no drawing surface of that size can be made.

// What one item gives: a picture and whether it is final (a provisional card may be replaced by
// a later picture).
struct Picture {
    QImage image;
    bool final = false;
};

// The icon theme's picture of each lower-case extension ("" for none) at `side` pixels; an
// extension the theme has no icon for is left out. The icon theme is read on the GUI thread
// only: call this there, before the pictures are made.
using Icons = std::unordered_map<std::string, QImage>;
Icons themeIcons(const std::vector<MediaItem>& items, int side);

// One item's picture at `side` pixels; `at` is the point in a video, as a fraction of its
// length, whose frame is taken; `icons` as given by `themeIcons`.
Picture tilePicture(const MediaItem& item, int side, double at, const Icons& icons);

// The white-framed tile around `image` (scaled to fill), the sound bars (`audio`) or a blank.
QImage framedTile(const QImage* image, int side, bool audio);

// The pastel document card with `image`, else the file's icon among `icons`, else a drawn
// page, and the extension badge.
QImage documentCard(const QImage* image, int side, const std::filesystem::path& file,
                    const Icons& icons = {});

// The badge text: the extension in upper case, at most five letters, "FILE" without one.
std::string badgeText(const std::filesystem::path& file);

// The card colour of a file's group of extensions.
QColor pastelFor(const std::filesystem::path& file);

} // namespace quorrel::TilePictures
