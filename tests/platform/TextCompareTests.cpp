/*
 * Checks file-name ordering and the UTF-8 helpers against small tables of inputs with fixed
 * answers. The three-way comparison and the sort key are held to the same expected sign for each
 * pair, so the two routes cannot drift apart unnoticed; the less-than form is checked by sorting a
 * list.
 */
#include "platform/text/TextCompare.h"
#include "platform/text/Unicode.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorrel {
namespace {

TEST(TextCompare, FileManagerOrder) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"img2.jpg", "img10.jpg", -1},              // digits as numbers
        {"IMG_9.jpg", "img_10.jpg", -1},            // case does not decide before the number
        {"Photo.jpg", "photo.jpg", 0},              // case-insensitive
        {"b.jpg", "A.jpg", 1},                      // letters before case
        {"/a/x/1.jpg", "/a/x/01.jpg", 0},           // leading zeros are the same number
        {"resume.txt", "r\u00e9sum\u00e9.txt", -1}, // accents count
        {"\xff.jpg", "\xff.jpg", 0},                // ill-formed bytes compare without failing
    };
    for (const Case& c : cases) {
        int got = TextCompare::localizedStandard(c.a, c.b);
        // Only the sign is compared: a result of 7 becomes 1 - 0 = 1 and -7 becomes 0 - 1 = -1, so
        // the magnitude is free.
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
        std::string ka = TextCompare::sortKey(c.a), kb = TextCompare::sortKey(c.b);
        int byKey = ka.compare(kb);
        EXPECT_EQ((byKey > 0) - (byKey < 0), c.expected) << "keys of " << c.a << " vs " << c.b;
    }
}

TEST(TextCompare, SortsListsLikeAFileBrowser) {
    std::vector<std::string> names = {"img10.jpg", "Img1.jpg", "img2.jpg", "a.jpg", "IMG2.jpg"};
    // img2.jpg and IMG2.jpg tie because case is ignored; the stable sort keeps them in input
    // order, which the expected list relies on.
    std::stable_sort(names.begin(), names.end(), TextCompare::localizedStandardLess);
    std::vector<std::string> expected = {"a.jpg", "Img1.jpg", "img2.jpg", "IMG2.jpg", "img10.jpg"};
    EXPECT_EQ(names, expected);
}

TEST(Unicode, NfcComposesAndReplacesIllFormedBytes) {
    EXPECT_EQ(Unicode::nfc("Capture d\u2019e\u0301cran"), "Capture d\u2019\u00e9cran");
    EXPECT_EQ(Unicode::nfc("a\xffz"), "a\ufffdz");
    EXPECT_TRUE(Unicode::isValidUtf8("\u00e9\u30b9"));
    // 0xc3 opens a two-byte sequence that the string ends before completing.
    EXPECT_FALSE(Unicode::isValidUtf8("a\xc3"));
    EXPECT_FALSE(Unicode::isValidUtf8("\xed\xa0\x80")); // a lone surrogate
}

} // namespace
} // namespace quorrel
