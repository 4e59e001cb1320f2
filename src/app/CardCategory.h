#pragma once

#include "catalogue/Category.h"

namespace quorrel {

// The card a file is shown and counted on: its category, except that sound files share the
// Music card (their own category and the run record keep Sounds).
inline Category cardCategory(const Category& category) {
    return category.which() == Category::Case::sounds ? Category::music() : category;
}

} // namespace quorrel
