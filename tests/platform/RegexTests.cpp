/*
 * Checks the Regex wrapper: searching against whole-text matching, case folding, byte offsets,
 * ill-formed UTF-8 and errors for bad patterns.
 */
#include "platform/text/Regex.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

TEST(Regex, SearchMatchAndCaseOption) {
    Regex plain("ab+c");
    EXPECT_TRUE(plain.search("xxabbbcxx"));
    EXPECT_FALSE(plain.search("ABC"));
    EXPECT_FALSE(plain.matches("xabc"));
    EXPECT_TRUE(plain.matches("abbc"));

    Regex folded("^bildschirmfoto|sk\u00e4rmavbild", {.caseInsensitive = true});
    EXPECT_TRUE(folded.search("BILDSCHIRMFOTO 2023.png"));
    EXPECT_TRUE(folded.search("x SK\u00c4RMAVBILD"));
    EXPECT_FALSE(folded.search("x Bildschirmfoto"));
}

TEST(Regex, OffsetsAreBytesOfTheOriginalText) {
    // "é" is two bytes, "スクリーン" three per character; offsets must count bytes.
    Regex word("[\\p{L}]+");
    std::string text = "\u00e9t\u00e9 \u30b9\u30af 42";
    auto all = word.findAll(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].text(text), "\u00e9t\u00e9");
    EXPECT_EQ(all[1].text(text), "\u30b9\u30af");
    EXPECT_EQ(all[1].whole.begin, 6u);

    Regex groups("(a)|(b)");
    auto m = groups.find("xb");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->group("xb", 1));
    EXPECT_EQ(m->group("xb", 2), "b");
    EXPECT_FALSE(groups.find("xb", 2));
}

TEST(Regex, IllFormedUtf8NeitherFailsNorShiftsOffsets) {
    Regex copy("( \\(\\d+\\)| copy)$", {.caseInsensitive = true});
    std::string name = "caf\xe9\xff (2)";
    EXPECT_TRUE(copy.search(name));
    auto m = copy.find(name);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text(name), " (2)");
    // Three letters and two bad bytes make 5; counting each bad byte as a three-byte U+FFFD would
    // give 9.
    EXPECT_EQ(m->whole.begin, 5u);
    EXPECT_FALSE(copy.search("\xc3"));
    EXPECT_TRUE(Regex("\\x{FFFD}").search("a\x80z"));
}

TEST(Regex, InvalidPatternThrowsTypedError) {
    EXPECT_THROW(Regex("(unclosed"), RegexError);
    EXPECT_THROW(Regex("[z-a]"), RegexError);
}

} // namespace
} // namespace quorrel
