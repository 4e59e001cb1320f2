#pragma once

#include "catalogue/Category.h"
#include "catalogue/FileGroup.h"
#include "catalogue/Theme.h"
#include "catalogue/VideoType.h"

#include <vector>

namespace quorrel::bench {

// Twenty-five cards, as a large sort shows them: eleven photo themes, three video types, music,
// nine file groups and duplicates.
inline std::vector<Category> allCards() {
    std::vector<Category> cards;
    for (int t = 0; t <= static_cast<int>(Theme::other); ++t)
        cards.push_back(Category::theme(static_cast<Theme>(t)));
    for (VideoType type : allVideoTypes)
        cards.push_back(Category::video(type));
    cards.push_back(Category::music());
    for (FileGroup group : allFileGroups)
        cards.push_back(Category::files(group));
    cards.push_back(Category::duplicates());
    return cards;
}

} // namespace quorrel::bench
