#include "organizer/FolderName.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

using Organizer::folderComponent;

TEST(FolderName, BuiltInCategoriesKeepTheirTitles) {
    EXPECT_EQ(folderComponent(Category::theme(Theme::food)), "Food & cafés");
    EXPECT_EQ(folderComponent(Category::video(VideoType::talkingHead)), "Talking head");
    EXPECT_EQ(folderComponent(Category::files(FileGroup::design)), "Design files");
    EXPECT_EQ(folderComponent(Category::duplicates()), "Duplicates");
}

// A custom name is the user's text: it must always become one entry directly inside the output
// folder, never a path, never the run record or a temporary of the organizer.
TEST(FolderName, CustomNamesBecomeOneSafeComponent) {
    struct Case {
        std::string name;
        std::string component;
    } cases[] = {
        {"Beach trips 2024", "Beach trips 2024"},
        {"Old\u00a0town", "Old\u00a0town"},
        {"2023/2024", "2023\u22152024"},
        {"../../etc", "..\u2215..\u2215etc"},
        {"/", "\u2215"},
        {std::string("a\0b", 3), "a-b"},
        {"", "_"},
        {".", "_."},
        {"..", "_.."},
        {"...", "..."},
        {".hidden", ".hidden"},
        {"quorrel.json", "_quorrel.json"},
        {"Quorrel.JSON", "_Quorrel.JSON"},
        {"quorrel.json.tmp-12-0", "_quorrel.json.tmp-12-0"},
        {"old names.txt", "_old names.txt"},
        {"OLD NAMES.TXT", "_OLD NAMES.TXT"},
        {".quorrel-move-3-x", "_.quorrel-move-3-x"},
        {"quorrel", "quorrel"},
        {"Work", "Work"}, // shares the theme's folder, as a custom folder named like it does
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderComponent(c.name), c.component) << c.name;
        EXPECT_EQ(folderComponent(Category::custom(c.name)), c.component) << c.name;
        EXPECT_EQ(c.component.find('/'), std::string::npos);
        EXPECT_EQ(c.component.find('\0'), std::string::npos);
    }
}

TEST(FolderName, LongNamesAreCutAtACharacterBoundary) {
    EXPECT_EQ(folderComponent(std::string(300, 'a')), std::string(255, 'a'));
    EXPECT_EQ(folderComponent(std::string(255, 'a')), std::string(255, 'a'));
    // 254 ASCII bytes and a two-byte "é": the "é" would end at byte 256 and goes whole.
    EXPECT_EQ(folderComponent(std::string(254, 'a') + "é"), std::string(254, 'a'));
    // "/" grows to three bytes before the cut; 85 of them are exactly 255 bytes.
    std::string slashes(100, '/');
    std::string cut = folderComponent(slashes);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut.substr(0, 3), "\u2215");
    // 4-byte characters: 63 of them are 252 bytes, the 64th would split.
    std::string emoji;
    for (int i = 0; i < 70; ++i)
        emoji += "\U0001F3D6";
    EXPECT_EQ(folderComponent(emoji).size(), 252u);
    // A long reserved name keeps its "_" after the cut.
    auto reserved = folderComponent("quorrel.json" + std::string(300, 'x'));
    EXPECT_EQ(reserved.size(), 255u);
    EXPECT_EQ(reserved.substr(0, 13), "_quorrel.json");
}

} // namespace
} // namespace quorrel
