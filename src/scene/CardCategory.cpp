/*
 * Picks a card's title after folding sounds into music, so a sounds category gets "Music & sounds"
 * and never its own folder's name.
 */
#include "scene/CardCategory.h"

namespace quorrel {

std::string cardTitle(const Category& category, CardTitleUse use) {
    const Category card = cardCategory(category);
    if (card.which() == Category::Case::music)
        return "Music & sounds";
    if (card.which() == Category::Case::duplicates && use == CardTitleUse::sceneCard)
        return "Duplicates → set aside";
    return card.folderName();
}

} // namespace quorrel
