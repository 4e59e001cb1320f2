#include "catalogue/FileGroup.h"
#include "catalogue/Theme.h"
#include "catalogue/VideoType.h"

#include <gtest/gtest.h>

#include <set>

namespace quorrel {
namespace {

TEST(ThemeTest, TitlesPrefixesAndPromptsInOrder) {
    std::vector<std::string_view> titles;
    std::size_t promptCount = 0;
    std::set<std::string_view> prompts;
    for (Theme theme : allThemes) {
        titles.push_back(rawValue(theme));
        EXPECT_EQ(themeFromRawValue(rawValue(theme)), theme);
        EXPECT_FALSE(definition(theme).empty());
        EXPECT_FALSE(clipPrompts(theme).empty());
        promptCount += clipPrompts(theme).size();
        prompts.insert(clipPrompts(theme).begin(), clipPrompts(theme).end());
    }
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Selfies", "Outfits", "Food & cafés", "Travel",
                                                     "Nature", "Spaces", "Sport & wellness",
                                                     "Hobby", "Work", "Text & captions", "Other"}));
    EXPECT_EQ(promptCount, 42u);
    EXPECT_EQ(prompts.size(), 42u);
    EXPECT_EQ(clipPrompts(Theme::nature).size(), 8u);
    EXPECT_EQ(clipPrompts(Theme::nature)[7], "an aerial or satellite view of the earth");
    EXPECT_EQ(clipPrompts(Theme::other)[0], "a photo");
    EXPECT_EQ(prefix(Theme::food), "Food");
    EXPECT_EQ(prefix(Theme::sport), "Sport");
    EXPECT_EQ(prefix(Theme::text), "Text");
    EXPECT_EQ(definition(Theme::other), "none of these");
}

TEST(ThemeTest, ReadingNeedsTheExactTitle) {
    for (std::string_view text :
         {"food", "Food", "Food & Cafés", "Food & cafés ", "", "theme:Work"})
        EXPECT_FALSE(themeFromRawValue(text)) << text;
    for (std::string_view text : {"talking head", "Talking-head", "B-Roll", ""})
        EXPECT_FALSE(videoTypeFromRawValue(text)) << text;
    for (std::string_view text : {"Design", "Other", "documents"})
        EXPECT_FALSE(fileGroupFromRawValue(text)) << text;
}

TEST(ThemeTest, JsonIsTheTitle) {
    Json::Value json = Theme::food;
    EXPECT_EQ(json, "Food & cafés");
    EXPECT_EQ(json.get<Theme>(), Theme::food);
    EXPECT_EQ(Json::Value(VideoType::broll).get<VideoType>(), VideoType::broll);
    EXPECT_EQ(Json::Value(FileGroup::design), "Design files");
    EXPECT_THROW(Json::Value("Food").get<Theme>(), DecodingError);
    EXPECT_THROW(Json::Value(2).get<FileGroup>(), DecodingError);
}

TEST(VideoTypeTest, PrefixIsTheTitleWithDashes) {
    for (VideoType type : allVideoTypes)
        EXPECT_EQ(videoTypeFromRawValue(rawValue(type)), type);
    EXPECT_EQ(prefix(VideoType::talkingHead), "Talking-head");
    EXPECT_EQ(prefix(VideoType::voiceover), "Voiceover");
    EXPECT_EQ(prefix(VideoType::broll), "B-roll");
}

TEST(FileGroupTest, ExtensionTableHoldsEveryListedExtensionOnce) {
    const auto& table = fileGroupExtensionTable();
    EXPECT_EQ(table.size(), 94u);
    EXPECT_EQ(table.at("key"), FileGroup::slides);
    EXPECT_EQ(table.at("r"), FileGroup::code);
    EXPECT_EQ(table.at("svg"), FileGroup::design);
    EXPECT_EQ(table.at("zst"), FileGroup::archives);
    for (const auto& [extension, group] : table)
        EXPECT_NE(group, FileGroup::other) << extension;
    for (FileGroup group : allFileGroups)
        EXPECT_EQ(fileGroupFromRawValue(rawValue(group)), group);
}

TEST(FileGroupTest, OfUsesTheLowerCasedExtension) {
    struct Case {
        std::string path;
        FileGroup expected;
    };
    const std::vector<Case> cases = {
        {"/in/Deck.KEY", FileGroup::slides},
        {"/in/Tool.app", FileGroup::installers},
        {"/in/Tool.app/", FileGroup::installers},
        {"/in/README", FileGroup::other},
        {"/in/.bashrc", FileGroup::other},
        {"/in/name.", FileGroup::other},
        {"/in/backup.tar.gz", FileGroup::archives},
        {"/in/font.WOFF2", FileGroup::fonts},
        {"/in/script.R", FileGroup::code},
        {"/in/photo.jpg", FileGroup::other},
        {"/in/sheet.Numbers", FileGroup::spreadsheets},
        {"/in/notes.Ｍd", FileGroup::other},
        {"/in/dir.pdf/file", FileGroup::other},
        {"/", FileGroup::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileGroupOf(c.path), c.expected) << c.path;
}

TEST(FileGroupTest, TitlesAndPrefixes) {
    EXPECT_EQ(rawValue(FileGroup::design), "Design files");
    EXPECT_EQ(rawValue(FileGroup::other), "Other files");
    EXPECT_EQ(prefix(FileGroup::documents), "Doc");
    EXPECT_EQ(prefix(FileGroup::spreadsheets), "Sheet");
    EXPECT_EQ(prefix(FileGroup::installers), "Installer");
    EXPECT_EQ(prefix(FileGroup::other), "File");
}

TEST(TaxonomyTest, HashesFollowTheTitle) {
    EXPECT_EQ(std::hash<Theme>{}(Theme::work), std::hash<std::string_view>{}("Work"));
    EXPECT_EQ(std::hash<VideoType>{}(VideoType::broll), std::hash<std::string_view>{}("B-roll"));
    EXPECT_EQ(std::hash<FileGroup>{}(FileGroup::code), std::hash<std::string_view>{}("Code"));
}

} // namespace
} // namespace quorrel
