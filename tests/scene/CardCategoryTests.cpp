/*
 * Runs a table of categories through cardCategory and cardTitle and checks the card each one
 * belongs to and the title that card carries by default and in the scene.
 */
#include "scene/CardCategory.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

TEST(CardCategory, SoundsShareTheMusicCardAndTitlesNameTheCard) {
    struct Case {
        Category category;
        Category card;
        std::string browserTitle;
        std::string sceneTitle;
    };
    const Category documents = Category::files(FileGroup::documents);
    // Sounds is the one row whose card differs from its category, and duplicates the one row with
    // two titles: its folder name by default, and the other wording when CardTitleUse::sceneCard
    // is passed.
    const Case cases[] = {
        {Category::sounds(), Category::music(), "Music & sounds", "Music & sounds"},
        {Category::music(), Category::music(), "Music & sounds", "Music & sounds"},
        {Category::duplicates(), Category::duplicates(), Category::duplicates().folderName(),
         "Duplicates → set aside"},
        {documents, documents, documents.folderName(), documents.folderName()},
        {Category::custom("Beach"), Category::custom("Beach"), "Beach", "Beach"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cardCategory(c.category), c.card) << c.category.key();
        EXPECT_EQ(cardTitle(c.category), c.browserTitle) << c.category.key();
        EXPECT_EQ(cardTitle(c.category, CardTitleUse::sceneCard), c.sceneTitle) << c.category.key();
    }
}

} // namespace
} // namespace quorrel
