#include "engine/SortOptions.h"

#include "analysis/ModelStore.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

TEST(SortOptions, CleansCustomFolderNames) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> kept;
    } cases[] = {
        {{"  Beach trips\t", "Food"}, {"Beach trips", "Food"}},
        {{"", " \t ", "Work"}, {"Work"}},
        {{"Pets\n"}, {"Pets\n"}},                           // a line break is kept
        {{"\u00a0Pets\u202f", "\u3000"}, {"Pets"}},         // no-break and ideographic spaces
        {{"\u2003Old\u00a0town\u2009"}, {"Old\u00a0town"}}, // inner blanks stay
        {{"Cats", "Cats"}, {"Cats", "Cats"}},               // duplicates stay
        {{"b", "a", " c "}, {"b", "a", "c"}},               // order kept
        {{"\xff  "}, {"\xff"}},                             // invalid UTF-8 is not a blank
        {{}, {}},
    };
    for (const auto& c : cases) {
        SortOptions options(c.given, 3000, true, false);
        EXPECT_EQ(options.customFolders, c.kept);
    }
}

TEST(SortOptions, InitialiserFixesConcurrencyAndRefine) {
    SortOptions a({}, 3000, false, true);
    EXPECT_EQ(a.limit, 3000);
    EXPECT_EQ(a.concurrency, ModelStore::pass1Concurrency());
    EXPECT_TRUE(a.refine);
    EXPECT_FALSE(a.rename);
    EXPECT_TRUE(a.allFiles);
    SortOptions b({"x"}, 5, true, false);
    EXPECT_EQ(b.concurrency, ModelStore::pass1Concurrency());
    EXPECT_TRUE(b.refine);
    EXPECT_TRUE(b.rename);
    EXPECT_FALSE(b.allFiles);
}

} // namespace
} // namespace quorrel
