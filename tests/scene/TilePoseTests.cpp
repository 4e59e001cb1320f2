/*
 * Checks where and how a tile is drawn at a given moment, from its arrival through its rest on the
 * blob and its flight to a card, and then the confetti after the end. Poses are computed from the
 * engine, the layout, one tile and a time passed in, so the tests ask for any instant in any
 * order. Reduced motion is set on the engine and changes the poses computed from it.
 */
#include "scene/SceneFakes.h"
#include "scene/TilePose.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorrel {
namespace {

using testing::FakeClock;
using testing::FakeScheduler;

const Category food = Category::theme(Theme::food);

// Members are initialised in declaration order: the scheduler needs the clock, and the engine
// needs both, so keep them in this order. The layout is for ten files, all on one food card.
struct Canvas {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SceneEngine engine{SceneEngine::Services{clock, scheduler}};
    SceneLayout layout =
        SceneLayout::make({1280, 800}, 10, {food}, {{food, 10}}, false, SceneLayout::Plan{});

    SceneEngine::Tile tile(double arriveAt = 0, double duration = 0.5) {
        SceneEngine::Tile t;
        t.fileID = 1;
        t.arrive.start = arriveAt;
        t.arrive.duration = duration;
        t.arrive.from = {0, 0};
        t.arrive.spin = 90;
        return t;
    }
    // An empty result means that nothing is drawn at that time. Index and count place the tile
    // within the blob.
    std::optional<TilePose::Pose> at(const SceneEngine::Tile& t, double now, int index = 0,
                                     int count = 10) {
        return TilePose::pose(engine, layout, t, index, count, now);
    }
};

TEST(TilePose, BeforeArrivalNothingIsDrawn) {
    Canvas c;
    EXPECT_FALSE(c.at(c.tile(5), 4.99));
    // An infinite start stands for a tile that has not been launched; no finite time reaches it.
    SceneEngine::Tile never = c.tile(std::numeric_limits<double>::infinity());
    EXPECT_FALSE(c.at(never, 1e9));
    SceneEngine::Tile gone = c.tile();
    gone.gone = true;
    EXPECT_FALSE(c.at(gone, 10));
}

TEST(TilePose, ArrivalEasesFromItsOriginHomeAndRankZeroSitsOnTheSpiral) {
    Canvas c;
    c.engine.setReduceMotion(true); // no breathing: exact distances
    const auto t = c.tile(0, 1);
    const auto first = c.at(t, 0);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->p.x, 0, 1e-9);
    EXPECT_NEAR(first->r, 90 + (-12), 1e-9); // spin plus the jitter of index 0
    const auto resting = c.at(t, 2);
    ASSERT_TRUE(resting);
    const double distance =
        std::hypot(resting->p.x - c.layout.blobCenter.x, resting->p.y - c.layout.blobCenter.y);
    // The distance grows with the square root of rank. Rank 0 of 10 sits at the root of 0.05,
    // about 0.22 of the blob's radius, so not quite in the centre.
    EXPECT_NEAR(distance, std::sqrt(0.5 / 10) * c.layout.blobRadius, 1e-9);
    EXPECT_NEAR(resting->size, c.layout.blobTile, 1e-9);
    EXPECT_NEAR(resting->r, -12, 1e-9);
}

TEST(TilePose, AFlightLandsInItsSlotAndWobblesThenRests) {
    Canvas c;
    auto t = c.tile();
    t.card = food;
    t.slot = 0;
    // Leaves at 10 and flies for 1 second, so it lands at 11. The samples fall just before
    // departure, in mid flight, 0.05 s after landing while the wobble lasts, and at 12 when all is
    // still.
    t.leave = SceneEngine::Leave{10, 1};
    const auto slot = c.layout.slotPosition(food, 0);
    ASSERT_TRUE(slot);
    const auto before = c.at(t, 9.97);
    ASSERT_TRUE(before);
    EXPECT_GT(before->tick, 0); // the departure sparkle starts 0.05 s early
    const auto flying = c.at(t, 10.5);
    ASSERT_TRUE(flying);
    EXPECT_GT(flying->size, 0);
    const auto landed = c.at(t, 11.05);
    ASSERT_TRUE(landed);
    EXPECT_NEAR(landed->p.x, slot->center.x, 1e-9);
    // The wobble stretches one axis as much as it squeezes the other, so the tile's area stays the
    // same.
    EXPECT_NEAR(landed->sx * landed->sy, 1, 1e-9);
    EXPECT_NE(landed->sx, 1);
    ASSERT_TRUE(landed->ring); // the ring shows for 0.16 s after landing
    EXPECT_FALSE(c.at(t, 11.2)->ring);
    const auto rest = c.at(t, 12);
    // Exact comparisons: at rest the wobble is gone altogether, not merely too small to see.
    EXPECT_EQ(rest->sx, 1);
    EXPECT_EQ(rest->r, 0);
    EXPECT_EQ(rest->size, slot->side);
}

TEST(TilePose, ReduceMotionDropsTrailWobbleAndSparkle) {
    Canvas c;
    c.engine.setReduceMotion(true);
    auto t = c.tile();
    t.card = food;
    // Lands at 10.01, so the sample at 10.02 is inside the time when the wobble and ring would
    // show with full motion.
    t.leave = SceneEngine::Leave{10, 0.01};
    EXPECT_EQ(c.at(t, 10)->tick, 0);
    const auto landed = c.at(t, 10.02);
    EXPECT_EQ(landed->sx, 1);
    EXPECT_FALSE(landed->ring);
    EXPECT_TRUE(landed->trail.empty());
}

TEST(TilePose, ATileWhoseSlotDoesNotFitFliesToTheCornerAndVanishes) {
    Canvas c;
    auto t = c.tile();
    t.card = food;
    // Far beyond what the card can hold, so the layout gives no position. The tile heads for a
    // point 20 left of and 14 above the card's lower right corner, and is no longer drawn after
    // landing at 11.
    t.slot = 100000;
    t.leave = SceneEngine::Leave{10, 1};
    ASSERT_FALSE(c.layout.slotPosition(food, t.slot));
    const SceneRect card = c.layout.cards.at(food);
    const auto almost = c.at(t, 10.999999);
    ASSERT_TRUE(almost);
    EXPECT_NEAR(almost->p.x, card.right() - 20, 0.5);
    EXPECT_NEAR(almost->p.y, card.bottom() - 14, 0.5);
    EXPECT_FALSE(c.at(t, 11.5));
}

TEST(TilePose, ConfettiFallsBetweenAQuarterAndOneAndAHalfSecondsAfterTheEnd) {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SceneEngine engine{SceneEngine::Services{clock, scheduler}};
    std::vector<MediaItem> items(2);
    // The first item keeps its default id, so the second is given another to tell them apart.
    items[1].id = 1;
    engine.start(items, {640, 400}, {1280, 800});
    engine.end();
    ASSERT_TRUE(engine.endStart());
    const double end = *engine.endStart();
    EXPECT_TRUE(TilePose::confetti(engine, {1280, 800}, end).empty());
    EXPECT_TRUE(TilePose::confetti(engine, {1280, 800}, end + 0.25).empty());
    const auto falling = TilePose::confetti(engine, {1280, 800}, end + 0.8);
    EXPECT_FALSE(falling.empty());
    EXPECT_LE(falling.size(), 46u);
    // The same seed, the same fall.
    const auto again = TilePose::confetti(engine, {1280, 800}, end + 0.8);
    ASSERT_EQ(again.size(), falling.size());
    EXPECT_EQ(again[0].p, falling[0].p);
    EXPECT_TRUE(TilePose::confetti(engine, {1280, 800}, end + 1.36).empty());
    // The same moment had confetti falling above, so an empty result here comes from reduced
    // motion alone.
    engine.setReduceMotion(true);
    EXPECT_TRUE(TilePose::confetti(engine, {1280, 800}, end + 0.8).empty());
}

} // namespace
} // namespace quorrel
