/*
 * Checks the geometry that SceneLayout::make returns: blob, cards, captions, tiles per row and
 * rows per card. Each test passes a view size, a tile count, the cards, tiles per card, a settled
 * flag and a plan of style, column count and group spans, then compares the result with numbers
 * worked out by hand. No state passes between tests beyond a few constant categories. Most cases
 * use a 1280 × 800 view, so changing a margin or gap in the layout breaks several tests at once.
 */
#include "scene/SceneLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quorrel {
namespace {

// The expected captions depend on these groups: the themes fall under "Photos", broll under
// "Videos" and docs under "Files".
const Category food = Category::theme(Theme::food);
const Category travel = Category::theme(Theme::travel);
const Category nature = Category::theme(Theme::nature);
const Category work = Category::theme(Theme::work);
const Category broll = Category::video(VideoType::broll);
const Category docs = Category::files(FileGroup::documents);

using Spans = std::map<std::string, std::vector<int>>;

TEST(SceneStyle, RawValuesTitlesAndStoredFallback) {
    EXPECT_EQ(rawValue(SceneStyle::bubble), "bubble");
    EXPECT_EQ(rawValue(SceneStyle::closeUp), "closeUp");
    EXPECT_EQ(title(SceneStyle::bubble), "Central bubble");
    EXPECT_EQ(title(SceneStyle::closeUp), "Close-up");
    EXPECT_EQ(sceneStyleFromRawValue("closeUp"), SceneStyle::closeUp);
    // Matching is exact, so a change of case or the display title's hyphen is enough to miss. The
    // strict lookup then gives nullopt, while the lenient one falls back to bubble.
    for (const char* text : {"", "closeup", "Bubble", "close-up"}) {
        EXPECT_EQ(sceneStyleFromRawValue(text), std::nullopt) << text;
        EXPECT_EQ(sceneStyleOrDefault(text), SceneStyle::bubble) << text;
    }
}

// Four cards in four columns: the frames' left edges are the columns' left edges.
TEST(SceneLayout, WindowOf1280x800InBothStyles) {
    struct Case {
        SceneStyle style;
        ScenePoint center;
        double radius;
        double width;
        std::vector<double> lefts;
    };
    // The columns end 24 short of the right edge (1083 + 173 = 1256) and stand 12 apart (528 + 173
    // + 12 = 713). In bubble style they split around the blob, which spans 392 to 888: the second
    // column ends at 202 + 166 = 368 and the third starts at 912, leaving 24 on both sides.
    const Case cases[] = {
        {SceneStyle::closeUp, {270, 440.28}, 220.52, 173, {528, 713, 898, 1083}},
        {SceneStyle::bubble, {640, 446.24}, 248, 166, {24, 202, 912, 1090}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.style));
        std::vector<Category> cards = {food, travel, nature, work};
        auto layout = SceneLayout::make({1280, 800}, 10, cards, {}, false, {c.style, 4, {}});
        EXPECT_NEAR(layout.blobCenter.x, c.center.x, 1e-9);
        EXPECT_NEAR(layout.blobCenter.y, c.center.y, 1e-9);
        EXPECT_NEAR(layout.blobRadius, c.radius, 1e-9);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            EXPECT_NEAR(layout.cards.at(cards[i]).x, c.lefts[i], 1e-9);
            EXPECT_NEAR(layout.cards.at(cards[i]).y, 184 + 22, 1e-9);
            EXPECT_NEAR(layout.cards.at(cards[i]).width, c.width, 1e-9);
            EXPECT_EQ(layout.perRow.at(cards[i]), 6);
            EXPECT_EQ(layout.maxRows.at(cards[i]), 1);
            // The 20 is an inset of 10 at either side and the 15 is five gaps of 3 between six
            // tiles. A card 173 wide gives 138 / 6 = 23.
            EXPECT_NEAR(layout.thumb.at(cards[i]), (c.width - 20 - 15) / 6, 1e-9);
        }
        // A fatal check, because the lines below index the first label.
        ASSERT_EQ(layout.labels.size(), 1u);
        EXPECT_EQ(layout.labels[0].text, "Photos");
        EXPECT_EQ(layout.labels[0].at, (ScenePoint{c.lefts[0] + 34, 184 + 9}));
        EXPECT_EQ(layout.labels[0].first, food);
    }
}

TEST(SceneLayout, BlobTileSide) {
    struct Case {
        SceneStyle style;
        int tiles;
        double side;
    };
    const double closeUpR = 220.52;
    // The close-up side shrinks with the square root of the tile count and is held between 13 and
    // 64. 100 tiles give about 52.8, inside the range; 1 tile would give about 528 and is cut to
    // 64; 5000 would give about 7.5 and is raised to 13.
    const Case cases[] = {
        {SceneStyle::bubble, 160, 40},
        {SceneStyle::bubble, 0, 40},
        {SceneStyle::bubble, 1000, 34},
        {SceneStyle::closeUp, 100, 1.35 * closeUpR * std::sqrt(std::numbers::pi / 100)},
        {SceneStyle::closeUp, 1, 64},
        {SceneStyle::closeUp, 0, 64},
        {SceneStyle::closeUp, 5000, 13},
    };
    for (const Case& c : cases) {
        auto layout = SceneLayout::make({1280, 800}, c.tiles, {}, {}, false, {c.style, 4, {}});
        EXPECT_NEAR(layout.blobTile, c.side, 1e-9) << rawValue(c.style) << " " << c.tiles;
    }
    // No tile counts as one.
    for (SceneStyle style : allSceneStyles)
        EXPECT_EQ(SceneLayout::make({1280, 800}, 0, {}, {}, false, {style, 4, {}}).blobTile,
                  SceneLayout::make({1280, 800}, 1, {}, {}, false, {style, 4, {}}).blobTile);
}

TEST(SceneLayout, CaptionsWithoutCards) {
    auto closeUp = SceneLayout::make({1280, 800}, 0, {}, {}, false,
                                     {SceneStyle::closeUp, 4, {{"Photos", {0, 1}}}});
    EXPECT_TRUE(closeUp.labels.empty());
    EXPECT_TRUE(closeUp.cards.empty());

    // With no cards, only Photos and Videos keep a caption in bubble style. Audio and Files have
    // spans too but get none, and the two captions shown name no first card.
    Spans spans = {{"Photos", {0, 1}}, {"Videos", {2, 3}}, {"Audio", {3}}, {"Files", {2, 3}}};
    auto bubble = SceneLayout::make({1280, 800}, 0, {}, {}, false, {SceneStyle::bubble, 4, spans});
    ASSERT_EQ(bubble.labels.size(), 2u);
    EXPECT_EQ(bubble.labels[0], (SceneLayout::Label{"Photos", {24 + 34, 193}, std::nullopt}));
    EXPECT_EQ(bubble.labels[1], (SceneLayout::Label{"Videos", {912 + 34, 193}, std::nullopt}));
    // Without spans nothing is always shown.
    EXPECT_TRUE(SceneLayout::make({1280, 800}, 0, {}, {}, false, {SceneStyle::bubble, 4, {}})
                    .labels.empty());
}

// Groups stack in their spans; a group below another in the same columns starts under it.
TEST(SceneLayout, GroupsFollowTheirSpans) {
    Spans spans = {{"Photos", {0, 1}}, {"Videos", {2, 3}}, {"Files", {2, 3}}};
    // The cards are deliberately out of group order: the labels must still come out as Photos,
    // Videos, Files, with food and travel side by side in the Photos columns.
    std::vector<Category> cards = {docs, food, broll, travel};
    auto layout =
        SceneLayout::make({1280, 800}, 0, cards, {}, false, {SceneStyle::closeUp, 4, spans});
    EXPECT_EQ(layout.cards.at(food).x, 528);
    EXPECT_EQ(layout.cards.at(travel).x, 713);
    EXPECT_EQ(layout.cards.at(broll).x, 898);
    const SceneRect video = layout.cards.at(broll);
    // Files start below the Videos group: its column's cursor + 4 + 22.
    EXPECT_NEAR(layout.cards.at(docs).y, video.bottom() + 10 + 4 + 22, 1e-9);
    ASSERT_EQ(layout.labels.size(), 3u);
    EXPECT_EQ(layout.labels[0].text, "Photos");
    EXPECT_EQ(layout.labels[1].text, "Videos");
    EXPECT_EQ(layout.labels[2].text, "Files");
    EXPECT_NEAR(layout.labels[2].at.y, video.bottom() + 14 + 9, 1e-9);
    EXPECT_EQ(layout.labels[2].first, docs);
}

TEST(SceneLayout, SlotsPerRowRiseBeforeCardsGrow) {
    // Distinct folder names keep the cards separate as map keys.
    auto photoCards = [](int count) {
        std::vector<Category> cards;
        for (int i = 0; i < count; ++i)
            cards.push_back(Category::custom("Folder " + std::to_string(i)));
        return cards;
    };
    struct Case {
        int cards;
        int perRow;
    };
    // Six cards a column fit with 7 slots a row but not with 6; nothing fits with 9.
    for (Case c : {Case{10, 6}, Case{12, 7}, Case{40, 9}}) {
        auto cards = photoCards(c.cards);
        auto layout =
            SceneLayout::make({1280, 800}, 0, cards, {}, false, {SceneStyle::closeUp, 2, {}});
        EXPECT_EQ(layout.perRow.at(cards[0]), c.perRow) << c.cards;
    }

    // One card of 180 tiles in a column 358 wide: 9 rows of 6 fit within 780.
    auto one = SceneLayout::make({1280, 800}, 180, {food}, {{food, 180}}, false,
                                 {SceneStyle::closeUp, 2, {}});
    EXPECT_EQ(one.perRow.at(food), 6);
    EXPECT_EQ(one.maxRows.at(food), 9);
    EXPECT_LE(one.cards.at(food).bottom(), 780);
}

// At six tiles a row both cards want two rows in the first case, so a deficit counted in rows
// would tie and go to food by name. Travel wins because tiles are counted: 12 - 6 = 6 left over
// against 8 - 6 = 2.
TEST(SceneLayout, GreatestDeficitGrowsFirstThenFolderName) {
    // Two cards in one column of a 1280 × 700 view: room for exactly one more row.
    const SceneLayout::Plan plan{SceneStyle::closeUp, 1, {}};
    auto a =
        SceneLayout::make({1280, 700}, 20, {travel, food}, {{travel, 12}, {food, 8}}, false, plan);
    EXPECT_EQ(a.maxRows.at(travel), 2);
    EXPECT_EQ(a.maxRows.at(food), 1);
    auto tie =
        SceneLayout::make({1280, 700}, 24, {travel, food}, {{travel, 12}, {food, 12}}, false, plan);
    // The tie case only means something while food's folder sorts first. Travel is passed first,
    // so input order can't explain the result.
    ASSERT_LT(food.folderName(), travel.folderName());
    EXPECT_EQ(tie.maxRows.at(food), 2);
    EXPECT_EQ(tie.maxRows.at(travel), 1);
}

// Both cards have 30 tiles, enough for five rows of six. The video card grows to all five, while
// the photo card is held to one by the style.
TEST(SceneLayout, PhotoCardsStayOneRowInBubbleWithSpans) {
    Spans spans = {{"Photos", {0, 1}}, {"Videos", {2, 3}}};
    auto layout = SceneLayout::make({1280, 800}, 40, {food, broll}, {{food, 30}, {broll, 30}},
                                    false, {SceneStyle::bubble, 4, spans});
    EXPECT_EQ(layout.maxRows.at(food), 1);
    EXPECT_EQ(layout.maxRows.at(broll), 5);
}

TEST(SceneLayout, DuplicatesCard) {
    const Category dup = Category::duplicates();
    struct Case {
        SceneStyle style;
        bool settled;
        int tiles;
        int perRow;
        int rows;
        int maxRows;
    };
    // Rows drawn and rows allowed differ. An empty card still draws one row, and 9 tiles at 8 a
    // row draw two. The settled bubble card stops at two rows, though 25 tiles at 10 a row would
    // need three.
    const Case cases[] = {
        {SceneStyle::bubble, false, 0, 10, 1, 1}, {SceneStyle::bubble, false, 25, 10, 1, 1},
        {SceneStyle::bubble, true, 25, 10, 2, 2}, {SceneStyle::closeUp, false, 0, 8, 1, 2},
        {SceneStyle::closeUp, false, 9, 8, 2, 2}, {SceneStyle::closeUp, true, 3, 8, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.style)) + " " + std::to_string(c.tiles));
        auto layout = SceneLayout::make({1280, 800}, 10, {dup}, {{dup, c.tiles}}, c.settled,
                                        {c.style, 4, {}});
        ASSERT_TRUE(layout.cards.contains(dup));
        const SceneRect frame = layout.cards.at(dup);
        const double r = layout.blobRadius;
        // Both limits get used: a radius of 248 gives 471.2, so the window limit of 456 wins,
        // while a radius of 220.52 gives about 419, so the blob limit wins.
        const double width = std::min(0.4 * 1280 - 56, 1.9 * r);
        const double side = (width - 20 - (3.0 * c.perRow - 3)) / c.perRow;
        const double height = c.rows * (side + 3) + 37;
        EXPECT_NEAR(frame.width, width, 1e-9);
        EXPECT_NEAR(frame.height, height, 1e-9);
        EXPECT_NEAR(frame.midX(), layout.blobCenter.x, 1e-9);
        EXPECT_EQ(layout.perRow.at(dup), c.perRow);
        EXPECT_EQ(layout.maxRows.at(dup), c.maxRows);
        EXPECT_NEAR(layout.thumb.at(dup), side, 1e-9);
        const double cy = layout.blobCenter.y;
        // In bubble style the card hangs from the blob unless that would take it too low.
        // Unsettled with one row, it is 80.9 high, so the bottom limit of 699.1 beats 702.24. A
        // settled close-up card is centred on the blob instead of sitting below it.
        double top = 0;
        if (c.style == SceneStyle::bubble)
            top = c.settled ? std::min(800 - 96 - height - 8, cy + r / 2)
                            : std::min(800 - 20 - height, cy + r + 8);
        else
            top = c.settled ? cy - height / 2 : cy + r + 18;
        EXPECT_NEAR(frame.y, top, 1e-9);
    }
    // A tile count alone creates no card; the category must also be in the card list.
    EXPECT_TRUE(SceneLayout::make({1280, 800}, 0, {}, {{dup, 4}}, false, {}).cards.empty());
}

// Slots follow the card's capacity, not its tile count: food has 3 tiles, yet slot 5, the last of
// the row, still has a position. Indexes start at zero, so slot 6 is the first one refused, and a
// category without a card has no slots.
TEST(SceneLayout, SlotPosition) {
    auto layout = SceneLayout::make({1280, 800}, 10, {food}, {{food, 3}}, false,
                                    {SceneStyle::closeUp, 4, {}});
    const SceneRect frame = layout.cards.at(food);
    const double t = layout.thumb.at(food);
    auto slot0 = layout.slotPosition(food, 0);
    ASSERT_TRUE(slot0);
    EXPECT_NEAR(slot0->center.x, frame.x + 10 + t / 2, 1e-9);
    EXPECT_NEAR(slot0->center.y, frame.y + 30 + t / 2, 1e-9);
    EXPECT_EQ(slot0->side, t);
    auto slot7 = layout.slotPosition(food, 5);
    ASSERT_TRUE(slot7);
    EXPECT_NEAR(slot7->center.x, frame.x + 10 + 5 * (t + 3) + t / 2, 1e-9);
    EXPECT_FALSE(layout.slotPosition(food, 6)); // perRow × maxRows = 6 × 1
    EXPECT_FALSE(layout.slotPosition(travel, 0));
}

} // namespace
} // namespace quorrel
