#include "catalogue/Slug.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

using Words = std::vector<std::string>;

TEST(SlugTest, WordsFoldCaseDiacriticsAndWidth) {
    struct Case {
        std::string text;
        Words expected;
    };
    const std::vector<Case> cases = {
        {"Café de l’Été 2024!", {"cafe", "de", "lete", "2024"}},
        {"日本の旅", {}},
        {"", {}},
        {"  --  ", {}},
        {"IMG_1234", {"img", "1234"}},
        {"don't Stop", {"dont", "stop"}},
        {"ＦＵＬＬ　ｗｉｄｔｈ１２", {"full", "width12"}},
        {"Straße", {"strasse"}},
        {"İstanbul ÅNGSTRÖM", {"istanbul", "angstrom"}},
        {"Ñandú", {"nandu"}},
        {"naïve-café", {"naive", "cafe"}},
        {"東京tokyo2024", {"tokyo2024"}},
        {"emoji🙂word", {"emoji", "word"}},
        {"tab\there\nline", {"tab", "here", "line"}},
        {"øre", {"re"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Slug::words(c.text), c.expected) << c.text;
}

TEST(SlugTest, InvalidUtf8EndsAWordAndNeverFails) {
    EXPECT_EQ(Slug::words(std::string("abc\xff"
                                      "def")),
              (Words{"abc", "def"}));
    EXPECT_EQ(Slug::words(std::string("caf\xc3")), (Words{"caf"}));
    EXPECT_EQ(Slug::words(std::string("\xed\xa0\x80x\xc0\xafy")), (Words{"x", "y"}));
    EXPECT_EQ(Slug::words(std::string("a\0b", 3)), (Words{"a", "b"}));
}

TEST(SlugTest, MakeDropsStopWordsUnlessTooFewRemain) {
    struct Case {
        std::string text;
        std::int64_t maxWords;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"The beach", 3, "the-beach"},
        {"A day at the beach in Nice", 3, "day-beach-nice"},
        {"A day at the beach in Nice", 64, "day-beach-nice"},
        {"IMG_1234", 3, "img-1234"},
        {"IMG_1234", 64, "img-1234"},
        {"日本の旅", 3, ""},
        {"the of and", 2, "the-of"},
        {"Beach trips 2024 summer", 3, "beach-trips-2024"},
        {"one two", 1, "one"},
        {"one two", 0, ""},
        {"one two", -5, ""},
        {"it's its", 3, "its-its"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Slug::make(c.text, c.maxWords), c.expected) << c.text << " / " << c.maxWords;
}

TEST(SlugTest, StopWords) {
    const auto& stops = Slug::stopWords();
    EXPECT_EQ(stops.size(), 13u);
    for (const char* word :
         {"a", "an", "the", "of", "and", "with", "on", "in", "at", "to", "is", "it", "its"})
        EXPECT_TRUE(stops.contains(word)) << word;
}

} // namespace
} // namespace quorrel
