#include "scene/CardBeatLevels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorrel {
namespace {

SceneEngine::CardBeat beatOf(std::vector<double> lands, std::vector<double> bounces = {},
                             std::vector<SceneEngine::Bubble> plus = {},
                             std::optional<double> done = {}) {
    return SceneEngine::CardBeat{std::move(lands), std::move(bounces), std::move(plus), done};
}

TEST(CardBeatLevels, GlowRampsBeforeALandingAndFadesAfterIt) {
    const auto beat = beatOf({10.0});
    struct Case {
        double now;
        double glow;
    } cases[] = {
        {9.0, 0},    // far before
        {9.8, 0.2},  // 0.2 s before: approach 1 - 4 * 0.2
        {10.0, 1},   // a landing at now is the latest one
        {10.45, 1},  // afterglow holds for 0.45 s
        {10.6, 0.5}, // then falls over 0.3 s
        {10.75, 0},  //
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CardBeatLevels::at(beat, c.now, false).glow, c.glow, 1e-9) << c.now;
    // Two landings 0.2 s apart keep the folder open all the way.
    const auto pair = beatOf({10.0, 10.2});
    for (double now = 10.0; now <= 10.6; now += 0.01)
        EXPECT_DOUBLE_EQ(CardBeatLevels::at(pair, now, false).glow, 1) << now;
}

TEST(CardBeatLevels, EndWaveWobblesAndFlashesThenRests) {
    const auto beat = beatOf({}, {5.0});
    const auto at = [&](double now) {
        return CardBeatLevels::at(beat, now, false);
    };
    EXPECT_EQ(at(4.9).wobble, 0);
    EXPECT_EQ(at(4.9).flash, 0);
    EXPECT_NEAR(at(5.0).flash, 0.9, 1e-12);
    EXPECT_NEAR(at(5.075).wobble, 0.018 * std::exp(-7 * 0.075), 1e-9); // a quarter period
    EXPECT_EQ(at(5.61).wobble, 0);
    EXPECT_GT(at(5.65).flash, 0);
    EXPECT_EQ(at(5.71).flash, 0);
}

TEST(CardBeatLevels, BubbleIsTheNewestStartedWithinItsLife) {
    const auto beat = beatOf({}, {}, {{1.0, 2}, {1.5, 3}, {3.0, 1}});
    struct Case {
        double now;
        int n; // 0: no bubble
        double t;
    } cases[] = {
        {0.9, 0, 0},         {1.45, 2, 0.5},
        {2.0, 3, 0.5 / 0.9}, // the later one is still alive; the entry after now is skipped
        {2.5, 0, 0},         // both gone
        {3.0, 1, 0},
    };
    for (const Case& c : cases) {
        const auto bubble = CardBeatLevels::at(beat, c.now, false).bubble;
        EXPECT_EQ(bubble ? bubble->n : 0, c.n) << c.now;
        if (bubble) {
            EXPECT_NEAR(bubble->t, c.t, 1e-9) << c.now;
        }
    }
}

TEST(CardBeatLevels, ReduceMotionRestsEverythingAndShowsTheMarkFinished) {
    const auto beat = beatOf({10.0}, {10.0}, {{10.0, 4}}, 10.0);
    const auto still = CardBeatLevels::at(beat, 10.0, true);
    EXPECT_EQ(still.glow, 0);
    EXPECT_EQ(still.wobble, 0);
    EXPECT_EQ(still.flash, 0);
    EXPECT_FALSE(still.bubble);
    ASSERT_TRUE(still.doneAge);
    EXPECT_EQ(*still.doneAge, 9);
    EXPECT_DOUBLE_EQ(CardBeatLevels::doneMarkScale(*still.doneAge), 1);
    // Moving: the mark grows in over 0.12 s and is not complete before the card is.
    EXPECT_NEAR(*CardBeatLevels::at(beat, 10.06, false).doneAge, 0.06, 1e-12);
    EXPECT_FALSE(CardBeatLevels::at(beatOf({}), 10.0, false).doneAge);
    EXPECT_LT(CardBeatLevels::doneMarkScale(0.06), 0.6);
}

} // namespace
} // namespace quorrel
