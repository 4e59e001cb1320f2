#pragma once

#include <QImage>

namespace quorrel {

// A tile's picture as the drawing layer takes it: a square ARGB32 premultiplied image, made off
// the main thread and never changed afterwards.
struct TileImage {
    QImage image;
};

} // namespace quorrel
