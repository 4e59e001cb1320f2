#include "kit/CategoryColor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorrel {
namespace {

constexpr ColorHexPair grey{0xAA9FBC, 0xCFC6DA};

TEST(CategoryColor, RowsAndSharedPairs) {
    struct Case {
        Category category;
        ColorHexPair expected;
    };
    const Case cases[] = {
        {Category::theme(Theme::selfies), {0xF27BA6, 0xFF9EC0}},
        {Category::theme(Theme::outfits), {0xD18F78, 0xE8B4A0}},
        {Category::theme(Theme::work), {0xD18F78, 0xE8B4A0}},
        {Category::theme(Theme::food), {0xEDC25A, 0xFFE29A}},
        {Category::theme(Theme::text), {0xEDC25A, 0xFFE29A}},
        {Category::theme(Theme::travel), {0xF5A07A, 0xFFC3A6}},
        {Category::theme(Theme::spaces), {0xF5A07A, 0xFFC3A6}},
        {Category::theme(Theme::nature), {0x6FC9A8, 0xA8E6CF}},
        {Category::theme(Theme::sport), {0x74B0E2, 0xA9D4F5}},
        {Category::theme(Theme::hobby), {0xA890F2, 0xC9B6FF}},
        {Category::theme(Theme::other), grey},
        {Category::video(VideoType::talkingHead), {0xF27BA6, 0xFF9EC0}},
        {Category::video(VideoType::voiceover), {0xA890F2, 0xC9B6FF}},
        {Category::video(VideoType::broll), {0x74B0E2, 0xA9D4F5}},
        {Category::files(FileGroup::documents), {0x74B0E2, 0xA9D4F5}},
        {Category::files(FileGroup::spreadsheets), {0x6FC9A8, 0xA8E6CF}},
        {Category::files(FileGroup::slides), {0xF5A07A, 0xFFC3A6}},
        {Category::files(FileGroup::archives), {0xEDC25A, 0xFFE29A}},
        {Category::files(FileGroup::installers), {0xA890F2, 0xC9B6FF}},
        {Category::files(FileGroup::code), grey},
        {Category::files(FileGroup::fonts), {0xD18F78, 0xE8B4A0}},
        {Category::files(FileGroup::design), {0xF27BA6, 0xFF9EC0}},
        {Category::files(FileGroup::other), grey},
        {Category::screenshots(), grey},
        {Category::music(), grey},
        {Category::sounds(), grey},
        {Category::duplicates(), grey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorHex(c.category), c.expected) << c.category.key();
}

TEST(CategoryColor, CustomFoldersTakeAStablePairFromTheirName) {
    std::set<std::size_t> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "Folder " + std::to_string(i);
        const std::size_t index = customColorIndex(name);
        ASSERT_LT(index, 8u);
        seen.insert(index);
        EXPECT_EQ(colorHex(Category::custom(name)), customColorHexPairs[index]);
    }
    EXPECT_EQ(seen.size(), 8u); // every pair is reachable
    EXPECT_EQ(customColorHexPairs[7], grey);
    // The colour of a name is the same in every launch and on every machine: these indices were
    // worked out apart from this code, from the names' UTF-8 bytes.
    struct Named {
        const char* name;
        std::size_t index;
    };
    const Named named[] = {
        {"", 3},            // FNV-1a offset basis 0xCBF29CE484222325
        {"Beach", 0},       // 0x247698C4B9899D88
        {"beach", 0},       // 0x681CB15E4A577428
        {"Family", 7},      // 0xDE96C07DF45DA349, top bit set: the magnitude is taken
        {"Folder 0", 3},    // 0xCAAB8F6F2A7B2875
        {"Caf\xC3\xA9", 1}, // 0x061BE9A13F8F0129, the accent as two bytes
        {"Dogs", 6},        // 0x036206736076388E
        {"a", 4},           // 0xAF63DC4C8601EC8C
    };
    for (const Named& n : named) {
        EXPECT_EQ(customColorIndex(n.name), n.index) << n.name;
        EXPECT_EQ(colorHex(Category::custom(n.name)), customColorHexPairs[n.index]) << n.name;
    }
    // Magnitudes of signed values, the most negative one included.
    EXPECT_EQ(customColorIndexOfHash(0x8000000000000000ull), 0u); // |INT64_MIN| = 2^63
    EXPECT_EQ(customColorIndexOfHash(~0ull), 1u);                 // |-1|
    EXPECT_EQ(customColorIndexOfHash(0xFFFFFFFFFFFFFFF6ull), 2u); // |-10|
    EXPECT_EQ(customColorIndexOfHash(13), 5u);
}

} // namespace
} // namespace quorrel
