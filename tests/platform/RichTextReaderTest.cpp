#include "platform/documents/RichTextReader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorrel {
namespace {

// Punctuation control words become their characters; \'hh takes hex digits of either case, and
// a malformed escape is dropped with its two characters.
TEST(RichTextReader, RtfSymbolWordsAndHexEscapes) {
    fixtures::TempDir dir;
    const auto file = dir / "symbols.rtf";
    std::ofstream(file, std::ios::binary)
        << R"({\rtf1\ansi\ansicpg1252 a\emdash b\endash c\bullet d\lquote e\rquote )"
        << R"(f\ldblquote g\rdblquote h \'e9\'C9\'zz})";
    EXPECT_EQ(RichTextReader::plainText(file, RichTextReader::Format::rtf, 100).value_or("none"),
              "a\u2014b\u2013c\u2022d\u2018e\u2019f\u201Cg\u201Dh \u00e9\u00c9");
}

} // namespace
} // namespace quorrel
