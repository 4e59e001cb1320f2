#include "scene/CardBeatLevels.h"
#include "scene/EndLineTyping.h"
#include "scene/SceneCount.h"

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

TEST(SceneCount, GroupsFollowTheLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale french(QLocale::French, QLocale::France);
    EXPECT_EQ(SceneCount::groups(1234567, english), QStringList{"1,234,567"});
    EXPECT_EQ(SceneCount::groups(1234567, french), (QStringList{"1", "234", "567"}));
    EXPECT_FALSE(SceneCount::text(1234567, french).contains(QChar(0x202F)));
    EXPECT_EQ(SceneCount::groups(0, french), QStringList{"0"});
}

TEST(EndLineTyping, TypesLineOneThenLineTwoWithItsCarets) {
    const auto typing = EndLineTyping::lines(1234, true, QLocale(QLocale::English));
    EXPECT_EQ(typing.line1, "1,234 files.");
    EXPECT_EQ(typing.line2, QString("Sorted") + QChar(0x00A0) + " in seconds.");
    EXPECT_EQ(typing.wordLength, 6);
    const int c1 = 12;
    const double line2Start = 0.2 + 0.045 * c1 + 0.2;
    struct Case {
        double t;
        int k1, k2;
        bool caret1, caret2;
    } cases[] = {
        {-0.5, 0, 0, false, false},
        {0.1, 0, 0, true, false}, // the caret blinks before the first character
        {0.2 + 0.045 * 3 + 0.001, 3, 0, true, false},
        {0.2 + 0.045 * c1 + 0.001, c1, 0, true, false},
        {line2Start + 0.001, c1, 0, true, false},
        {line2Start + 0.041, c1, 1, false, true},
        {line2Start + 0.04 * 40, c1, int(typing.line2.size()), false, true},
    };
    for (const Case& c : cases) {
        const auto shown = typing.at(c.t);
        EXPECT_EQ(shown.k1, c.k1) << c.t;
        EXPECT_EQ(shown.k2, c.k2) << c.t;
        EXPECT_EQ(shown.caret1, c.caret1) << c.t;
        EXPECT_EQ(shown.caret2, c.caret2) << c.t;
    }
    EXPECT_EQ(typing.at(0.1).caretOpacity, 1);
    EXPECT_EQ(typing.at(0.5).caretOpacity, 0.15);
}

TEST(EndLineTyping, FrenchAndCloseUpLines) {
    const auto french = EndLineTyping::lines(1234, true, QLocale(QLocale::French));
    EXPECT_EQ(french.line1, QString("1") + QChar(0x00A0) + "234 fichiers.");
    EXPECT_TRUE(french.line2.startsWith(QString("Rangés") + QChar(0x00A0)));
    const auto closeUp = EndLineTyping::lines(7, false, QLocale(QLocale::German));
    EXPECT_EQ(closeUp.line1, "7 files sorted");
    EXPECT_EQ(closeUp.line2, "originals untouched ✓");
    EXPECT_EQ(closeUp.wordLength, 0);
}

} // namespace
} // namespace quorrel
