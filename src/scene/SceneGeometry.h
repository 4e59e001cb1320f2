#pragma once

namespace quorrel {

// Points, sizes and rectangles of the sort scene, in points of the scene view's own space:
// origin at the top-left corner, y growing downwards.
struct ScenePoint {
    double x = 0;
    double y = 0;
    bool operator==(const ScenePoint&) const = default;
};

struct SceneSize {
    double width = 0;
    double height = 0;
    bool operator==(const SceneSize&) const = default;
};

struct SceneRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    double midX() const { return x + width / 2; }
    bool contains(ScenePoint p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    bool operator==(const SceneRect&) const = default;
};

} // namespace quorrel
