/*
 * Checks the text side of the scene: how a file count splits into locale groups, and how the two
 * closing lines are typed out over time. The typing is a pure function of elapsed seconds, so each
 * moment is asked for directly and no clock runs.
 */
#include "scene/EndLineTyping.h"
#include "scene/SceneCount.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorrel {
namespace {

TEST(SceneCount, GroupsFollowTheLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale french(QLocale::French, QLocale::France);
    EXPECT_EQ(SceneCount::groups(1234567, english), QStringList{"1,234,567"});
    EXPECT_EQ(SceneCount::groups(1234567, french), (QStringList{"1", "234", "567"}));
    // The separators that split the French number become breaks between groups, so U+202F must not
    // survive in the joined text either. The English comma stays inside its single group.
    EXPECT_FALSE(SceneCount::text(1234567, french).contains(QChar(0x202F)));
    EXPECT_EQ(SceneCount::groups(0, french), QStringList{"0"});
}

TEST(EndLineTyping, TypesLineOneThenLineTwoWithItsCarets) {
    const auto typing = EndLineTyping::lines(1234, true, QLocale(QLocale::English));
    EXPECT_EQ(typing.line1, "1,234 files.");
    EXPECT_EQ(typing.line2, QString("Sorted") + QChar(0x00A0) + " in seconds.");
    EXPECT_EQ(typing.wordLength, 6);
    // "1,234 files." has 12 characters, so at 0.045 s each line one ends at 0.2 + 0.54 = 0.74 s,
    // and line two starts 0.2 s later, at 0.94 s.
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
    // The extra 0.001 s keeps each sample off the exact boundary, where rounding could show one
    // character fewer. The caret waits on line one through the pause and moves down with line
    // two's first character.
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
    // With false the lines are a different pair, and no leading word is marked, hence the zero
    // wordLength.
    const auto closeUp = EndLineTyping::lines(7, false, QLocale(QLocale::German));
    EXPECT_EQ(closeUp.line1, "7 files sorted");
    EXPECT_EQ(closeUp.line2, "originals untouched ✓");
    EXPECT_EQ(closeUp.wordLength, 0);
}

} // namespace
} // namespace quorrel
