/*
 * Checks case-insensitive substring search on pairs of file name and query, where case and
 * composition must not matter but accents must.
 */
#include "platform/text/TextFold.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

TEST(TextFold, ContainsIgnoringCaseKeepsAccentsAndComposition) {
    struct Case {
        const char* haystack;
        const char* needle;
        bool expected;
    };
    // The last two rows fix the empty cases: an empty needle is found in a text, while an empty
    // haystack contains no letter.
    const Case cases[] = {
        {"img_0042.jpg", "IMG", true},
        {"Stra\u00dfe.pdf", "STRASSE", true},  // full folding: ß is ss
        {"caf\u00e9.jpg", "cafe", false},      // accents count
        {"cafe\u0301.jpg", "CAF\u00c9", true}, // decomposed name, composed query
        {"beach sunset", "SUNSET", true},
        {"beach", "beaches", false},
        {"anything", "", true},
        {"", "a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFold::containsIgnoringCase(c.haystack, c.needle), c.expected)
            << c.haystack << " / " << c.needle;
}

} // namespace
} // namespace quorrel
