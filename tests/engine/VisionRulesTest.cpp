#include "engine/VisionRules.h"

#include "analysis/ImageClassifier.h"

#include <gtest/gtest.h>

#include <set>

using namespace quorrel;
using Observations = std::vector<VisionRules::Observation>;
using Words = std::vector<std::string>;

TEST(VisionRules, KeywordTableHasTenThemesOf208WordsNoneShared) {
    const auto& table = VisionRules::visionKeywords();
    EXPECT_EQ(table.size(), 10u);
    EXPECT_FALSE(table.contains(Theme::other));
    const std::map<Theme, std::size_t> counts{
        {Theme::food, 34},  {Theme::nature, 35}, {Theme::travel, 21},  {Theme::spaces, 22},
        {Theme::sport, 22}, {Theme::work, 15},   {Theme::outfits, 20}, {Theme::selfies, 12},
        {Theme::hobby, 17}, {Theme::text, 10}};
    std::set<std::string> all;
    std::size_t total = 0;
    for (const auto& [theme, words] : table) {
        EXPECT_EQ(words.size(), counts.at(theme)) << rawValue(theme);
        total += words.size();
        all.insert(words.begin(), words.end());
    }
    EXPECT_EQ(total, 208u);
    EXPECT_EQ(all.size(), 208u); // no word stands in two themes
}

TEST(VisionRules, ThemeFromObservations) {
    struct Case {
        const char* what;
        Observations observations;
        Theme expected;
    };
    const std::vector<Case> cases{
        {"one strong word", {{"dog", 0.9f}}, Theme::nature},
        {"selfies count half: 0.14 does not pass", {{"selfie", 0.28f}}, Theme::other},
        {"selfies at half weight still win when large", {{"selfie", 0.32f}}, Theme::selfies},
        {"two weak observations add up", {{"ocean", 0.1f}, {"beach", 0.1f}}, Theme::nature},
        {"two words of one identifier count once", {{"baked_goods", 0.1f}}, Theme::other},
        {"a best score of exactly 0.15 is not enough", {{"pizza", 0.15f}}, Theme::other},
        {"just above 0.15 passes", {{"pizza", 0.1501f}}, Theme::food},
        {"nothing observed", {}, Theme::other},
        {"words of no theme", {{"abstract_pattern", 0.9f}}, Theme::other},
        {"empty pieces of an identifier are dropped", {{"__cat__", 0.5f}}, Theme::nature},
        {"an identifier of two themes feeds both",
         {{"dog_food", 0.2f}, {"cat", 0.1f}},
         Theme::nature},
        {"people are everywhere: half weight lets the scene win",
         {{"people", 0.8f}, {"beach", 0.5f}},
         Theme::nature},
        {"equal scores go to the earlier theme", {{"pizza", 0.3f}, {"dog", 0.3f}}, Theme::food},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisionRules::themeFromVision(c.observations), c.expected) << c.what;
}

TEST(VisionRules, WordsFromConfidentObservations) {
    struct Case {
        const char* what;
        Observations observations;
        Words expected;
    };
    const std::vector<Case> cases{
        {"first four identifiers, all their words",
         {{"food", 0.9f},
          {"baked_goods", 0.8f},
          {"dessert", 0.7f},
          {"cake", 0.6f},
          {"pastry", 0.5f}},
         {"food", "baked", "goods", "dessert", "cake"}},
        {"seven single words give four",
         {{"sky", 0.9f},
          {"cloud", 0.8f},
          {"sea", 0.7f},
          {"beach", 0.6f},
          {"shore", 0.5f},
          {"coast", 0.4f},
          {"water", 0.3f}},
         {"sky", "cloud", "sea", "beach"}},
        {"six words or more are cut to five",
         {{"a_b_c", 0.9f}, {"d_e_f", 0.8f}},
         {"a", "b", "c", "d", "e"}},
        {"0.25 exactly gives no word; lower ones are skipped, not ending the list",
         {{"dog", 0.25f}, {"cat", 0.2f}, {"horse", 0.26f}},
         {"horse"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisionRules::visionWords(c.observations), c.expected) << c.what;
}

// The shipped label table names every keyword, and its identifiers outside every theme really
// are outside: an unrelated picture is not pushed into a theme by its own labels.
TEST(VisionRules, ShippedLabelTableCoversTheKeywords) {
    setenv("QUORREL_RESOURCES", QUORREL_RESOURCES_DIR, 1);
    const std::vector<ImageClassifier::Entry> labels = ImageClassifier::shippedLabels();
    std::set<std::string> labelWords;
    for (const ImageClassifier::Entry& entry : labels) {
        std::size_t start = 0;
        while (start <= entry.identifier.size()) {
            const std::size_t end =
                std::min(entry.identifier.find('_', start), entry.identifier.size());
            labelWords.insert(entry.identifier.substr(start, end - start));
            start = end + 1;
        }
    }
    std::size_t themed = 0;
    for (const auto& [theme, words] : VisionRules::visionKeywords())
        for (const std::string& word : words)
            EXPECT_TRUE(labelWords.contains(word)) << word;
    for (const ImageClassifier::Entry& entry : labels)
        if (VisionRules::themeFromVision({{entry.identifier, 1.0f}}) != Theme::other)
            ++themed;
    EXPECT_GE(labels.size() - themed, 30u) << "identifiers outside every theme";
    // Every person identifier leads to Selfies, every food one to Food.
    EXPECT_EQ(VisionRules::themeFromVision({{"woman", 1.0f}}), Theme::selfies);
    EXPECT_EQ(VisionRules::themeFromVision({{"ice_cream", 1.0f}}), Theme::food);
}
