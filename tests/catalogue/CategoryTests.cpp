#include "catalogue/Category.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace quorrel {
namespace {

std::vector<Category> everyCategory() {
    std::vector<Category> all;
    for (Theme theme : allThemes)
        all.push_back(Category::theme(theme));
    for (VideoType type : allVideoTypes)
        all.push_back(Category::video(type));
    all.push_back(Category::custom("Beach trips 2024"));
    all.push_back(Category::custom(""));
    for (FileGroup group : allFileGroups)
        all.push_back(Category::files(group));
    all.push_back(Category::screenshots());
    all.push_back(Category::music());
    all.push_back(Category::sounds());
    all.push_back(Category::duplicates());
    return all;
}

TEST(CategoryTest, EveryCategoryRoundTripsThroughItsKeyAndJson) {
    for (const Category& category : everyCategory()) {
        SCOPED_TRACE(category.key());
        EXPECT_EQ(Category::fromKey(category.key()), category);
        Json::Value json = category;
        EXPECT_EQ(json.get<std::string>(), category.key());
        EXPECT_EQ(json.get<Category>(), category);
        Json::Ordered ordered = category;
        EXPECT_EQ(ordered.get<std::string>(), category.key());
    }
}

TEST(CategoryTest, ReadsStoredTexts) {
    struct Case {
        std::string key;
        std::optional<Category> expected;
    };
    const std::vector<Case> cases = {
        {"theme:Food & cafés", Category::theme(Theme::food)},
        {"theme:Food", std::nullopt},
        {"video:Talking head", Category::video(VideoType::talkingHead)},
        {"video:talking head", std::nullopt},
        {"custom:", Category::custom("")},
        {"custom:theme:Work", Category::custom("theme:Work")},
        {"custom:  Beach/../x ", Category::custom("  Beach/../x ")},
        {"files:Design files", Category::files(FileGroup::design)},
        {"files:Design", std::nullopt},
        {"Screenshots", Category::screenshots()},
        {"screenshots", std::nullopt},
        {"Music", Category::music()},
        {"Sounds", Category::sounds()},
        {"Duplicates", Category::duplicates()},
        {"Duplicates ", std::nullopt},
        {"", std::nullopt},
        {"theme:", std::nullopt},
        {"Other", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Category::fromKey(c.key), c.expected);
    }
}

TEST(CategoryTest, JsonReadingFailsWithTheUnknownText) {
    for (std::string text : {"theme:Food", "screenshots", ""}) {
        try {
            Json::Value(text).get<Category>();
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(std::string(error.what()), "unknown category " + text);
        }
    }
    EXPECT_THROW(Json::Value(3).get<Category>(), DecodingError);
    EXPECT_THROW(Category::fromJson(Json::Value::array()), DecodingError);
}

TEST(CategoryTest, FolderNamesAndPrefixes) {
    struct Case {
        Category category;
        std::string folderName;
        std::string prefix;
    };
    const std::vector<Case> cases = {
        {Category::theme(Theme::food), "Food & cafés", "Food"},
        {Category::theme(Theme::sport), "Sport & wellness", "Sport"},
        {Category::theme(Theme::text), "Text & captions", "Text"},
        {Category::video(VideoType::talkingHead), "Talking head", "Talking-head"},
        {Category::video(VideoType::broll), "B-roll", "B-roll"},
        {Category::files(FileGroup::documents), "Documents", "Doc"},
        {Category::files(FileGroup::design), "Design files", "Design"},
        {Category::files(FileGroup::other), "Other files", "File"},
        {Category::screenshots(), "Screenshots", "Screenshot"},
        {Category::music(), "Music", "Music"},
        {Category::sounds(), "Sounds", "Sound"},
        {Category::duplicates(), "Duplicates", "Duplicate"},
        {Category::custom("Beach trips 2024"), "Beach trips 2024", "Beach-Trips-2024"},
        {Category::custom("The beach"), "The beach", "The-Beach"},
        {Category::custom("A day at the beach in Nice"), "A day at the beach in Nice",
         "Day-Beach-Nice"},
        {Category::custom("日本の旅"), "日本の旅", "Folder"},
        {Category::custom(""), "", "Folder"},
        {Category::custom("../.."), "../..", "Folder"},
        {Category::custom("été 2024"), "été 2024", "Ete-2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category.key());
        EXPECT_EQ(c.category.folderName(), c.folderName);
        EXPECT_EQ(c.category.description(), c.folderName);
        EXPECT_EQ(c.category.prefix(), c.prefix);
    }
}

TEST(CategoryTest, CustomFolderNamedLikeAThemeIsADifferentCategory) {
    Category custom = Category::custom("Work");
    Category theme = Category::theme(Theme::work);
    EXPECT_EQ(custom.folderName(), theme.folderName());
    EXPECT_NE(custom, theme);
    EXPECT_NE(std::hash<Category>{}(custom), std::hash<Category>{}(theme));
    EXPECT_NE(Category::custom("work"), custom);
}

TEST(CategoryTest, HashesAreDistinctAcrossEveryCategoryAndStable) {
    std::unordered_set<Category> set;
    std::set<std::size_t> hashes;
    for (const Category& category : everyCategory()) {
        EXPECT_TRUE(set.insert(category).second) << category.key();
        hashes.insert(category.hash());
        EXPECT_EQ(category.hash(), Category::fromKey(category.key())->hash());
    }
    EXPECT_EQ(hashes.size(), set.size());
    EXPECT_TRUE(set.contains(Category::custom("Beach trips 2024")));
}

TEST(CategoryTest, PayloadAccessors) {
    Category category = Category::custom("Trips");
    EXPECT_EQ(category.which(), Category::Case::custom);
    EXPECT_EQ(category.customName(), "Trips");
    EXPECT_FALSE(category.themeValue());
    EXPECT_EQ(Category::theme(Theme::hobby).themeValue(), Theme::hobby);
    EXPECT_EQ(Category::video(VideoType::voiceover).videoValue(), VideoType::voiceover);
    EXPECT_EQ(Category::files(FileGroup::fonts).filesValue(), FileGroup::fonts);
    EXPECT_EQ(Category::duplicates().which(), Category::Case::duplicates);
}

} // namespace
} // namespace quorrel
