/*
 * Runs RichTextReader::plainText on RTF, DOCX and ODT files written to a temporary directory,
 * including documents built to strain the XML parsing. The tests replace a missing result with
 * "none", so a failed read shows up differently from empty text. The last test also routes
 * pugixml's allocations through a counter to bound the memory a parse takes.
 */
#include "platform/documents/RichTextReader.h"

#include "support/DocumentFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

#include <pugixml.hpp>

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
    // The space that ends a control word is dropped, so "a\emdash b" has no gap, while the space
    // after the plain h stays.
    EXPECT_EQ(RichTextReader::plainText(file, RichTextReader::Format::rtf, 100).value_or("none"),
              "a\u2014b\u2013c\u2022d\u2018e\u2019f\u201Cg\u201Dh \u00e9\u00c9");
}

// times must not be negative, because the cast to size_t would turn it into a huge count for
// reserve.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Elements nested 60,000 deep, between paragraphs and inside one: the reader takes no stack
// for the depth and keeps every text it finds.
TEST(RichTextReader, DeeplyNestedPartsKeepTheirText) {
    constexpr int depth = 60000;
    fixtures::TempDir dir;
    // The deep w:sdt elements wrap a whole paragraph, while the deep w:r elements sit within one,
    // so both ways down the tree are covered. The ODT text below mirrors this with sections and
    // spans.
    const std::string word = R"(<?xml version="1.0"?><w:document xmlns:w="urn:w"><w:body>)"
                             "<w:p><w:r><w:t>before</w:t></w:r></w:p>" +
                             repeated("<w:sdt>", depth) + "<w:p><w:r><w:t>deep</w:t></w:r></w:p>" +
                             repeated("</w:sdt>", depth) + "<w:p>" + repeated("<w:r>", depth) +
                             "<w:t>inside</w:t>" + repeated("</w:r>", depth) +
                             "</w:p><w:p><w:r><w:t>after</w:t></w:r></w:p></w:body></w:document>";
    const std::string odf =
        R"(<?xml version="1.0"?><office:document-content xmlns:office="urn:o" xmlns:text="urn:t">)"
        "<office:body><office:text><text:p>before</text:p>" +
        repeated("<text:section>", depth) + "<text:p>deep</text:p>" +
        repeated("</text:section>", depth) + "<text:p>" + repeated("<text:span>", depth) +
        "inside" + repeated("</text:span>", depth) +
        "</text:p><text:p>after</text:p></office:text></office:body></office:document-content>";
    fixtures::writeZip(dir / "deep.docx", {{"word/document.xml", word}});
    fixtures::writeZip(dir / "deep.odt", {{"content.xml", odf}});

    const struct {
        const char* name;
        RichTextReader::Format format;
    } cases[] = {
        {"deep.docx", RichTextReader::Format::docx},
        {"deep.odt", RichTextReader::Format::odt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RichTextReader::plainText(dir / c.name, c.format, 1000).value_or("none"),
                  "before\ndeep\ninside\nafter\n")
            << c.name;
}

// pugixml's allocations, counted: the most it held at once.
class XmlMemory {
public:
    // pugixml's allocation hooks are global to the process, so only one XmlMemory may exist at a
    // time. Documents must be both created and destroyed during its life: the two allocators lay
    // out their blocks differently, and freeing a block with the wrong one would pass free a
    // pointer it never gave out.
    XmlMemory() {
        s_held = s_peak = 0;
        pugi::set_memory_management_functions(&allocate, &deallocate);
    }
    ~XmlMemory() { pugi::set_memory_management_functions(&std::malloc, &std::free); }
    XmlMemory(const XmlMemory&) = delete;
    XmlMemory& operator=(const XmlMemory&) = delete;
    std::size_t peak() const { return s_peak; }

private:
    static void* allocate(std::size_t size) {
        // One max_align_t in front of the block holds its size, and the pointer handed out stays
        // aligned for any ordinary type. Where that type is 32 bytes, a request for 100 allocates
        // 132 but counts as 100.
        auto* block = static_cast<std::max_align_t*>(std::malloc(size + sizeof(std::max_align_t)));
        // Returning before the counters change keeps a failed request out of the peak.
        if (!block)
            return nullptr;
        *reinterpret_cast<std::size_t*>(block) = size;
        s_held += size;
        s_peak = std::max(s_peak, s_held);
        return block + 1;
    }
    static void deallocate(void* pointer) {
        if (!pointer)
            return;
        // Steps back over the header to the address malloc returned, which is the one free needs
        // and where the size is stored.
        auto* block = static_cast<std::max_align_t*>(pointer) - 1;
        s_held -= *reinterpret_cast<std::size_t*>(block);
        std::free(block);
    }
    // The counters are static because pugixml takes plain function pointers, which carry no
    // object. They aren't atomic, so parsing has to stay on one thread.
    static inline std::size_t s_held = 0;
    static inline std::size_t s_peak = 0;
};

// A small package whose text part is 16 MiB of bare opening tags after its first paragraph: the
// text is read and the parsed tree stays within a budget of nodes, not one node for every tag.
TEST(RichTextReader, PartsOfMillionsOfTagsParseWithinTheNodeBudget) {
    fixtures::TempDir dir;
    // This makes 5,592,405 tags of three bytes, just under 16 MiB. They are never closed, so the
    // reader must also keep the first paragraph of a document that breaks off.
    const std::string tags = repeated("<a>", (16 << 20) / 3);
    fixtures::writeZip(
        dir / "tags.docx",
        {{"word/document.xml", R"(<?xml version="1.0"?><w:document xmlns:w="urn:w"><w:body>)"
                               "<w:p><w:r><w:t>Opening words</w:t></w:r></w:p>" +
                                   tags}});
    fixtures::writeZip(dir / "tags.odt",
                       {{"content.xml", R"(<?xml version="1.0"?><office:document-content )"
                                        R"(xmlns:office="urn:o" xmlns:text="urn:t"><office:body>)"
                                        "<office:text><text:p>Opening words</text:p>" +
                                            tags}});
    const struct {
        const char* name;
        RichTextReader::Format format;
    } cases[] = {
        {"tags.docx", RichTextReader::Format::docx},
        {"tags.odt", RichTextReader::Format::odt},
    };
    for (const auto& c : cases) {
        // A new counter for each case starts from zero, so the DOCX peak can't carry over into the
        // ODT check.
        const XmlMemory memory;
        EXPECT_EQ(RichTextReader::plainText(dir / c.name, c.format, 1000).value_or("none"),
                  "Opening words\n")
            << c.name;
        // 80 MiB shared among all the tags is about 15 bytes each, too little for a node per tag
        // in pugixml's default 64-bit layout, so a parser that kept them all would fail here.
        EXPECT_LT(memory.peak(), std::size_t{80} << 20) << c.name;
    }
}

} // namespace
} // namespace quorrel
