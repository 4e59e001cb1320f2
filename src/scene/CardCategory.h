#pragma once

#include "catalogue/Category.h"

#include <string>

namespace quorrel {

// The card a file is shown and counted on: its category, except that sound files share the
// Music card (their own category and the run record keep Sounds).
inline Category cardCategory(const Category& category) {
    return category.which() == Category::Case::sounds ? Category::music() : category;
}

// Where a card's title is shown: the results browser names the folder; the scene's card also
// says that duplicates are set aside.
enum class CardTitleUse { browser, sceneCard };

// The title of the card `category` lands on: the folder's name, except "Music & sounds" for the
// Music card (it holds the sounds too) and, on the scene's card, "Duplicates → set aside".
std::string cardTitle(const Category& category, CardTitleUse use = CardTitleUse::browser);

} // namespace quorrel
