#pragma once

#include "scene/SceneEngine.h"
#include "scene/SceneGeometry.h"
#include "scene/SceneLayout.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// How every moving thing of the scene is drawn in one frame, as plain numbers: each tile's
// pose (where, how large, turned and squashed how far, with its trail, landing ring and
// sparkle), the slot glows, the blob's shadow, the sheen, the burst, the new-name labels and
// the confetti. A pure function of the engine, the frame's layout and the frame time: the same
// scene at the same time always gives the same picture. The tile canvas draws what this gives.
namespace TilePose {

struct Dot {
    ScenePoint p;
    double size = 0;
    double alpha = 0;
};

// One tile in one frame.
struct Pose {
    ScenePoint p;
    double size = 0;
    double r = 0; // degrees
    double sx = 1;
    double sy = 1;
    double alpha = 1;
    bool lifted = false; // moved out of another card: larger, darker shadow
    double tick = 0;     // departure sparkle, 0 to 1
    std::vector<Dot> trail;
    std::optional<Dot> ring;
};

// The glow of a slot a tile is about to land in.
struct Glow {
    SceneRect rect;
    double opacity = 0; // fill; the stroke is 0.7 of it
};

struct Sheen {
    ScenePoint center; // of the clipping circle
    double radius = 0;
    double x = 0; // centre of the gradient band
};

struct Spark {
    ScenePoint p;
    double scale = 1;
    double opacity = 1;
};

struct Label {
    std::string text;
    ScenePoint slotCenter;
    double slotTop = 0;
    double opacity = 0;
};

struct Confetto {
    ScenePoint p;
    double rotation = 0; // degrees
    double size = 0;     // z: the piece is z by z/2
    int colour = 0;      // index into `palette`
    double opacity = 0;
};

// The canvas's own colours, in order.
inline constexpr std::array<unsigned, 8> palette = {0xFF9EC0, 0xC9B6FF, 0xFFC3A6, 0xFFE29A,
                                                    0xA8E6CF, 0xA9D4F5, 0xE8B4A0, 0xCFC6DA};

// Tile `index` of `count` (1 when there are none); none when the tile is not drawn.
std::optional<Pose> pose(const SceneEngine& engine, const SceneLayout& layout,
                         const SceneEngine::Tile& tile, int index, int count, double now);

// A frame's worth of everything above, in drawing order.
struct Frame {
    bool blobShadow = false;
    std::vector<Glow> glows;
    std::vector<std::pair<int, Pose>> tiles; // tile index and pose
    std::optional<Sheen> sheen;
    std::vector<Spark> burst;
    std::vector<Label> labels;
    std::vector<Confetto> confetti;
};

Frame frame(const SceneEngine& engine, const SceneLayout& layout, double now);

// The new-name labels alone (what `frame` gives as its labels).
std::vector<Label> labels(const SceneEngine& engine, const SceneLayout& layout, double now);

// Pieces of the end's confetti at `now` (none outside their 1.1 s).
std::vector<Confetto> confetti(const SceneEngine& engine, SceneSize size, double now);

} // namespace TilePose
} // namespace quorrel
