/*
 * Works out from the engine's state, the layout and a time where everything in the scene is drawn,
 * keeping nothing between calls. `frame` asks `pose` for each tile and adds the glows, sheen,
 * burst, labels and confetti. A tile goes through arrival, rest in the blob, flight and landing,
 * and its stage is found by comparing the time with its recorded starts. Reduced motion keeps the
 * tiles' movement but drops the decorations.
 */
#include "scene/TilePose.h"

#include "kit/Ease.h"
#include "scene/Mulberry.h"

#include <algorithm>
#include <cmath>

namespace quorrel::TilePose {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double goldenAngle = 2.399963;
constexpr double packSeconds = 0.55;
constexpr double moveSeconds = 0.7;
constexpr double wobbleSeconds = 0.7;
constexpr double ringSeconds = 0.16;

double easeA(double x) {
    return Ease::bezier(x, 0.16, 1, 0.3, 1);
}
double easeF(double x) {
    return Ease::bezier(x, 0.32, 0.02, 0.88, 0.55);
}

double breathing(const SceneEngine& engine, double now) {
    if (engine.reduceMotion())
        return 1;
    // Swings between 1 and 1.015 with a period of four seconds: 1 at time 0, 1.015 at time 2.
    return 1 + 0.0075 * (1 - std::cos(2 * pi * 0.25 * now));
}

ScenePoint blobPoint(const SceneLayout& layout, int rank, int count, double s) {
    // The square root gives every rank the same share of the area, so the disc is evenly filled.
    // With 50 tiles, rank 0 lies at 0.1 of the radius and rank 49 at 0.995. `count` must be at
    // least 1, which the callers ensure.
    const double radius = s * std::sqrt((0.5 + rank) / count) * layout.blobRadius;
    return {layout.blobCenter.x + radius * std::cos(goldenAngle * rank),
            layout.blobCenter.y + radius * std::sin(goldenAngle * rank)};
}

ScenePoint lerp(ScenePoint a, ScenePoint b, double k) {
    return {a.x + k * (b.x - a.x), a.y + k * (b.y - a.y)};
}

ScenePoint quadratic(ScenePoint a, ScenePoint c, ScenePoint b, double t) {
    const double u = 1 - t;
    return {u * u * a.x + 2 * u * t * c.x + t * t * b.x,
            u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

template <typename Map, typename Key>
auto found(const Map& map, const Key& key) -> const typename Map::mapped_type* {
    auto it = map.find(key);
    // Points into the map itself, so it holds only as long as the layout is not changed.
    return it == map.end() ? nullptr : &it->second;
}

// Where a moved tile comes from, when its origin slot fits its card.
std::optional<SceneLayout::Slot> origin(const SceneLayout& layout, const SceneEngine::Tile& tile) {
    if (!tile.from)
        return std::nullopt;
    return layout.slotPosition(tile.from->card, tile.from->slot);
}

// When a launched tile lands.
double landingTime(const SceneLayout& layout, const SceneEngine::Tile& tile) {
    // Must follow the same choice of clock as the flight in `pose`, or the glow would not end as
    // the tile lands. Without a usable origin, `leave` must be set.
    if (tile.from && origin(layout, tile))
        return tile.from->start + moveSeconds;
    return tile.leave->start + tile.leave->duration;
}

} // namespace

std::optional<Pose> pose(const SceneEngine& engine, const SceneLayout& layout,
                         const SceneEngine::Tile& tile, int index, int count, double now) {
    if (tile.gone)
        return std::nullopt;
    count = std::max(count, 1);
    const bool still = engine.reduceMotion();
    const double s = breathing(engine, now);
    ScenePoint home = blobPoint(layout, tile.rank, count, s);
    // A tile whose rank changed glides from its old place to the new one. The blend ends early
    // when the tile leaves, so it does not shift the start of the flight.
    if (tile.pack && now - tile.pack->start < packSeconds &&
        (!tile.leave || now < tile.leave->start)) {
        const ScenePoint old = blobPoint(layout, tile.pack->from, count, s);
        home = lerp(old, home, easeA(std::max(now - tile.pack->start, 0.0) / packSeconds));
    }
    // Written as a negated comparison so that a start that is not a number also counts as not
    // arrived.
    if (!(now >= tile.arrive.start))
        return std::nullopt;
    // A fixed tilt from -12 to 12 degrees derived from the index, so it stays the same from frame
    // to frame: index 0 gives -12, 1 gives 0, 2 gives 12.
    const double jitter = static_cast<double>((37 * index) % 25) - 12;
    const double b = s * layout.blobTile;

    Pose result;
    if (now < tile.arrive.start + tile.arrive.duration) {
        // The duration is above zero here, since with zero the condition above cannot hold.
        const double q = (now - tile.arrive.start) / tile.arrive.duration;
        const double k = easeA(q);
        result.p = lerp(tile.arrive.from, home, k);
        // The spin fades out and leaves the jitter, which is the angle of the resting tile, so
        // there is no jump on arrival.
        result.r = tile.arrive.spin * (1 - k) + jitter;
        if (engine.plan().style == SceneStyle::closeUp) {
            // Grows to 1.08 of the blob size at 55 % of the arrival, then settles back to 1.
            const double g =
                q < 0.55 ? 1.08 * easeA(q / 0.55) : 1.08 - 0.08 * easeA((q - 0.55) / 0.45);
            result.size = b * g;
        } else {
            // A near tile starts at 2.6 times its size and shrinks to 1.
            result.size = tile.near ? b * (1 + 1.6 * (1 - k) * (1 - k)) : b;
        }
        return result;
    }
    if (!tile.leave || !tile.card) {
        result.p = home;
        result.size = b;
        result.r = jitter;
        return result;
    }

    const auto& leave = *tile.leave;
    // Set before the branches below, so it covers both the last 0.05 seconds of waiting and the
    // start of the flight. It holds 1 until the leave time, is 0.5 after a quarter second and
    // reaches 0 after half a second.
    if (!still && now > leave.start - 0.05 && now < leave.start + 0.5)
        result.tick = 1 - 2 * std::max(now - leave.start, 0.0);
    if (now < leave.start) {
        result.p = home;
        result.size = b;
        result.r = jitter;
        return result;
    }

    // Destination.
    ScenePoint dest;
    double destSide = 0;
    bool vanishes = false;
    // Three cases: a visible slot, where the tile stays; a card without room for that slot, where
    // it flies to the lower right corner and disappears; and no such card in the layout, where it
    // ends at its blob place and disappears.
    if (auto slot = layout.slotPosition(*tile.card, tile.slot)) {
        dest = slot->center;
        destSide = slot->side;
    } else if (const SceneRect* rect = found(layout.cards, *tile.card)) {
        dest = {rect->right() - 20, rect->bottom() - 14};
        const double* thumb = found(layout.thumb, *tile.card);
        destSide = thumb ? *thumb : 10;
        vanishes = true;
    } else {
        dest = home;
        destSide = b;
        vanishes = true;
    }

    // Start of the flight.
    ScenePoint start = home;
    double startSide = b, startRotation = jitter, startTime = leave.start,
           duration = leave.duration;
    // A tile moved between cards flies from its old slot on its own clock, replacing the start and
    // duration taken from `leave`.
    if (auto from = origin(layout, tile)) {
        start = from->center;
        startSide = from->side;
        startRotation = 0;
        startTime = tile.from->start;
        duration = moveSeconds;
        result.lifted = true;
    }

    // A zero duration counts as landed, which also keeps the trail's division by it from being
    // reached.
    const double a = duration > 0 ? (now - startTime) / duration : 1;
    if (a < 1) {
        const double d = std::hypot(dest.x - start.x, dest.y - start.y);
        // The curve bends upwards, as y grows downwards: the control point lies above the higher
        // end by a third of the distance, at most 90. A distance of 150 gives 50, one of 300 gives
        // 90.
        const double arc = std::min(d / 3, 90.0);
        const ScenePoint control{(start.x + dest.x) / 2, std::min(start.y, dest.y) - arc};
        const double e = easeF(std::clamp(a, 0.0, 1.0));
        result.p = quadratic(start, control, dest, e);
        // The tile swells in flight to about 1.23 at the middle and ends at 1.12, the width
        // stretch with which the landing wobble begins.
        const double m = still ? 1 : 1 + 0.22 * std::sin(pi * e) + 0.12 * std::pow(e, 4);
        result.size = (startSide + (destSide - startSide) * e) * m;
        result.r = startRotation * (1 - e);
        // An arc above 40 means a distance above 120, so short hops leave no trail.
        if (!still && e > 0.15 && e < 0.97 && arc > 40) {
            for (int n = 1; n <= 4; ++n) {
                // Each dot shows where the tile was 0.035 seconds earlier per step, held at the
                // start point if that lies before the flight.
                const double back = a - 0.035 * n / duration;
                const ScenePoint at = quadratic(start, control, dest, back < 0 ? 0 : easeF(back));
                // A sideways shift from -4 to 4, fixed per tile and dot so that the trail does not
                // flicker.
                const double w = static_cast<double>((13 * index + 7 * n) % 9) - 4;
                result.trail.push_back(
                    {{at.x + w, at.y - 0.6 * w}, 4.2 - 0.7 * n, 0.75 - 0.16 * n});
            }
        }
        return result;
    }
    if (vanishes)
        return std::nullopt;

    result.p = dest;
    result.size = destSide;
    result.r = 0;
    const double y = now - (startTime + duration);
    if (!still && y < wobbleSeconds) {
        // A damped swing: sx starts at 1.12 and sy is its inverse, about 0.89, which keeps the
        // tile's area. After 0.7 seconds about a tenth of the swing is left, so stopping there is
        // hardly seen.
        const double decay = std::exp(-3.2 * y);
        result.sx = 1 + 0.12 * decay * std::cos(2 * pi * y / 0.36);
        result.sy = 1 / result.sx;
        result.r = 5 * decay * std::sin(2 * pi * y / 0.42);
        if (y < ringSeconds)
            result.ring = Dot{dest, (1.12 + 1.4 * y) * destSide, 0.9 * (1 - y / ringSeconds)};
    }
    return result;
}

std::vector<Confetto> confetti(const SceneEngine& engine, SceneSize size, double now) {
    std::vector<Confetto> pieces;
    const auto endStart = engine.endStart();
    if (engine.reduceMotion() || engine.stage() != SceneEngine::Stage::ending || !endStart)
        return pieces;
    const double t = now - *endStart - 0.25;
    if (!(t > 0 && t < 1.1))
        return pieces;
    const double progress = t / 1.1;
    // The fixed seed gives a piece the same five numbers in each frame. They must be drawn before
    // the skip below, or the later pieces would change places.
    Mulberry generator(99);
    for (int i = 0; i < 46; ++i) {
        const double u1 = generator.next(), u2 = generator.next(), u3 = generator.next(),
                     u4 = generator.next(), u5 = generator.next();
        // Staggers the starts while all pieces finish together: with u2 = 0.8 a piece starts at
        // progress 0.2, is at 0.5 when progress is 0.6 and reaches 1 at 1.
        const double e = (progress - 0.25 * u2) / (1 - 0.25 * u2);
        if (e <= 0)
            continue;
        Confetto piece;
        piece.p = {u1 * size.width + 14 * std::sin(i + 6 * e),
                   (0.55 + 0.35 * u3) * size.height * e - 10};
        piece.rotation = (u4 - 0.5) * 720 * e;
        piece.size = 4 + 4 * u5;
        piece.colour = i % 8;
        // Holds 0.9 for three quarters of the fall, then fades to 0: at e = 0.875 it is 0.45.
        piece.opacity = e < 0.75 ? 0.9 : 0.9 * (1 - 4 * (e - 0.75));
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<Label> labels(const SceneEngine& engine, const SceneLayout& layout, double now) {
    std::vector<Label> result;
    if (engine.reduceMotion())
        return result;
    for (const auto& tile : engine.tiles()) {
        if (!tile.rename || tile.rename->name.empty() || !tile.card)
            continue;
        const double at = tile.rename->at;
        if (!(now > at + 0.5 && now < at + 1.9))
            continue;
        if (!found(layout.thumb, *tile.card) || !found(layout.perRow, *tile.card) ||
            !found(layout.maxRows, *tile.card))
            continue;
        auto slot = layout.slotPosition(*tile.card, tile.slot);
        if (!slot)
            continue;
        // Runs from 0 to 1 over the 1.4 second window. The opacity below is full from one sixth of
        // it and starts to fall at three quarters.
        const double i = (now - at - 0.5) / 1.4;
        result.push_back({tile.rename->name, slot->center, slot->center.y - slot->side / 2,
                          std::min({6 * i, 1.0, 4 * (1 - i)})});
    }
    return result;
}

Frame frame(const SceneEngine& engine, const SceneLayout& layout, double now) {
    Frame f;
    const auto stage = engine.stage();
    const bool still = engine.reduceMotion();
    f.blobShadow = stage == SceneEngine::Stage::collecting || stage == SceneEngine::Stage::sorting;
    const auto& tiles = engine.tiles();
    // Tiles marked gone still count, so the others do not spread out when one disappears.
    const int count = std::max(static_cast<int>(tiles.size()), 1);

    if (!still) {
        for (const auto& tile : tiles) {
            if (!tile.leave || !tile.card)
                continue;
            const double landing = landingTime(layout, tile);
            if (!(now >= landing - 0.2 && now < landing))
                continue;
            const double* thumb = found(layout.thumb, *tile.card);
            const int* perRow = found(layout.perRow, *tile.card);
            const SceneRect* rect = found(layout.cards, *tile.card);
            // The check of perRow also protects the division and remainder below.
            if (!thumb || !perRow || *perRow < 1 || !rect ||
                !layout.slotPosition(*tile.card, tile.slot))
                continue;
            // With 5 per row, slot 7 is column 2, row 1. For a thumb of 20 that is 56 right of and
            // 53 below the card's corner.
            const int column = tile.slot % *perRow, row = tile.slot / *perRow;
            const double opacity = std::min((now - (landing - 0.2)) / 0.08, 1.0);
            f.glows.push_back({{rect->x + 10 + column * (*thumb + 3),
                                rect->y + 30 + row * (*thumb + 3), *thumb, *thumb},
                               opacity});
        }
    }

    // The index is stored with the pose because tiles without one are left out, so positions in
    // the two lists can differ.
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
        if (auto p = pose(engine, layout, tiles[i], i, count, now))
            f.tiles.emplace_back(i, std::move(*p));

    if (still)
        return f;

    if (auto sortStart = engine.sortStart();
        sortStart && now - *sortStart < 1.3 && now >= *sortStart) {
        const double c = 1.1 * layout.blobRadius;
        // The last value sweeps from 1.6 c left of the blob's centre to 1.6 c right of it,
        // crossing the centre after 0.65 seconds.
        f.sheen = Sheen{layout.blobCenter, c,
                        layout.blobCenter.x - 1.6 * c + 3.2 * c * (now - *sortStart) / 1.3};
    }
    if (auto poof = engine.poof(); poof && now > poof->at && now < poof->at + 0.7) {
        const double progress = (now - poof->at) / 0.7;
        // Scale 1 leaves out the breathing, so the burst stays in place while its nine dots, 40
        // degrees apart, move from 10 out to 44.
        const ScenePoint center = blobPoint(layout, poof->rank, count, 1);
        const double distance = 10 + 34 * easeA(progress);
        for (int i = 0; i < 9; ++i) {
            const double angle = 2 * pi * i / 9;
            f.burst.push_back(
                {{center.x + distance * std::cos(angle), center.y + distance * std::sin(angle)},
                 1.4 - progress,
                 1 - progress});
        }
    }
    f.labels = labels(engine, layout, now);
    f.confetti = confetti(engine, layout.size, now);
    return f;
}

} // namespace quorrel::TilePose
