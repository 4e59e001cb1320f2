#include "platform/documents/RichTextReader.h"

#include "platform/documents/OleStorage.h"
#include "platform/documents/ZipReader.h"
#include "platform/text/HexDigit.h"
#include "platform/text/UnicodeScan.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>
#include <unicode/ucnv.h>

namespace quorrel::RichTextReader {

namespace {

constexpr std::size_t maxPartBytes = 16u << 20;
constexpr std::size_t maxRtfBytes = 8u << 20;

// Collects text until it holds `limit` grapheme clusters. Counting clusters is costly, so it is
// done only once the code point count (an upper bound) reaches the limit, and then again after
// each further quarter of the limit.
class Collector {
public:
    explicit Collector(std::size_t limit) : m_limit(limit), m_nextCheck(limit) {}

    void add(std::string_view utf8) {
        if (m_full)
            return;
        m_text.append(utf8);
        for (unsigned char c : utf8)
            m_codePoints += (c & 0xC0) != 0x80;
        if (m_codePoints >= m_nextCheck) {
            m_full = UnicodeScan::graphemeCount(m_text) >= m_limit;
            m_nextCheck = m_codePoints + std::max<std::size_t>(1, m_limit / 4);
        }
    }
    void add(char32_t c) { add(UnicodeScan::encode(std::u32string_view(&c, 1))); }

    bool full() const { return m_full; }
    std::string take() { return std::move(m_text); }

private:
    std::string m_text;
    std::size_t m_limit;
    std::size_t m_codePoints = 0;
    std::size_t m_nextCheck;
    bool m_full = false;
};

std::string_view localName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Markup characters ('<' opens an element, a text, a comment or a closing tag; '=' gives an
// attribute) read from a part, at most. The parsed tree holds at most two nodes for each (an
// element and the text after it, 64 bytes apiece), so a part of nothing but empty elements costs
// some 64 MiB, not half a gigabyte, while the text at the start of any real document lies well
// within it.
constexpr std::size_t maxPartMarkup = std::size_t{1} << 19;

// Parses the part in place, cut before the markup character past the budget. pugixml keeps what
// it parsed before an error, so a part cut at the cap or the budget still yields its start.
bool loadPart(pugi::xml_document& document, std::string& xml) {
    std::size_t markup = 0;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if ((xml[i] == '<' || xml[i] == '=') && ++markup > maxPartMarkup) {
            xml.resize(i);
            break;
        }
    }
    const pugi::xml_parse_result result = document.load_buffer_inplace(
        xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    return result || document.first_child();
}

// Visits the nodes under `root` in document order without recursion, so that nesting of any
// depth (a hostile part may nest tens of thousands of elements) takes no stack. `enter(node)`
// says whether to go into the node's children; `leave(node)` follows the last child of every
// node entered. Stops once `out` is full.
template <typename Enter, typename Leave>
void walkTree(const pugi::xml_node& root, const Collector& out, Enter enter, Leave leave) {
    pugi::xml_node node = root.first_child();
    while (node && !out.full()) {
        if (enter(node)) {
            if (const pugi::xml_node first = node.first_child()) {
                node = first;
                continue;
            }
            leave(node);
        }
        while (!node.next_sibling()) {
            node = node.parent();
            if (!node || node == root)
                return;
            leave(node);
        }
        node = node.next_sibling();
    }
}

// ---- docx: word/document.xml ----

void walkWord(const pugi::xml_node& root, Collector& out) {
    const auto enter = [&](const pugi::xml_node& node) {
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = localName(node.name());
        if (name == "t") {
            out.add(node.text().get());
            return false;
        }
        if (name == "tab") {
            out.add("\t");
            return false;
        }
        if (name == "br" || name == "cr") {
            out.add("\n");
            return false;
        }
        // Deleted text, field codes and pictures are left out.
        return !(name == "delText" || name == "instrText" || name == "drawing" || name == "pict" ||
                 name == "object");
    };
    const auto leave = [&](const pugi::xml_node& node) {
        if (localName(node.name()) == "p")
            out.add("\n");
    };
    walkTree(root, out, enter, leave);
}

std::optional<std::string> docxText(const std::filesystem::path& file, std::size_t limit) {
    std::optional<ZipReader::Entry> part =
        ZipReader::readEntry(file, "word/document.xml", maxPartBytes);
    if (!part)
        return std::nullopt;
    pugi::xml_document document;
    if (!loadPart(document, part->bytes))
        return std::nullopt;
    Collector out(limit);
    walkWord(document, out);
    return out.take();
}

// ---- odt: content.xml ----

// The text of one paragraph or heading.
void walkOdf(const pugi::xml_node& paragraph, Collector& out) {
    const auto enter = [&](const pugi::xml_node& node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            out.add(node.value());
            return false;
        }
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = localName(node.name());
        if (name == "s") {
            const int count = std::max(1, node.attribute("text:c").as_int(1));
            out.add(std::string(static_cast<std::size_t>(std::min(count, 1000)), ' '));
            return false;
        }
        if (name == "tab") {
            out.add("\t");
            return false;
        }
        if (name == "line-break") {
            out.add("\n");
            return false;
        }
        return !(name == "annotation" || name == "note-citation" || name == "tracked-changes");
    };
    walkTree(paragraph, out, enter, [](const pugi::xml_node&) {});
}

// Text counts only inside paragraphs and headings.
void findOdfParagraphs(const pugi::xml_node& body, Collector& out) {
    const auto enter = [&](const pugi::xml_node& node) {
        if (node.type() != pugi::node_element)
            return false;
        const std::string_view name = localName(node.name());
        if (name == "p" || name == "h") {
            walkOdf(node, out);
            out.add("\n");
            return false;
        }
        return name != "tracked-changes" && name != "annotation";
    };
    walkTree(body, out, enter, [](const pugi::xml_node&) {});
}

std::optional<std::string> odtText(const std::filesystem::path& file, std::size_t limit) {
    std::optional<ZipReader::Entry> part = ZipReader::readEntry(file, "content.xml", maxPartBytes);
    if (!part)
        return std::nullopt;
    pugi::xml_document document;
    if (!loadPart(document, part->bytes))
        return std::nullopt;
    const pugi::xml_node body = document.find_node([](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && localName(node.name()) == "body";
    });
    if (!body)
        return std::nullopt;
    Collector out(limit);
    findOdfParagraphs(body, out);
    return out.take();
}

// ---- rtf ----

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Bytes of the document's ANSI code page, decoded in runs so that double-byte pages work.
class CodePage {
public:
    void select(int page) {
        m_page = page;
        m_converter.reset();
    }
    void push(unsigned char byte) { m_pending.push_back(static_cast<char>(byte)); }
    void flush(Collector& out) {
        if (m_pending.empty())
            return;
        if (!m_converter) {
            UErrorCode status = U_ZERO_ERROR;
            const std::string name =
                m_page == 0 ? "windows-1252" : "windows-" + std::to_string(m_page);
            m_converter.reset(ucnv_open(name.c_str(), &status));
            if (U_FAILURE(status)) {
                status = U_ZERO_ERROR;
                m_converter.reset(ucnv_open("windows-1252", &status));
            }
        }
        std::string utf8;
        if (m_converter) {
            std::vector<char> buffer(m_pending.size() * 4 + 4);
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = ucnv_toAlgorithmic(
                UCNV_UTF8, m_converter.get(), buffer.data(), static_cast<int32_t>(buffer.size()),
                m_pending.data(), static_cast<int32_t>(m_pending.size()), &status);
            if (U_SUCCESS(status))
                utf8.assign(buffer.data(), static_cast<std::size_t>(length));
        }
        m_pending.clear();
        out.add(utf8);
    }

private:
    int m_page = 1252;
    std::unique_ptr<UConverter, ConverterClose> m_converter;
    std::string m_pending;
};

bool isSkippedDestination(std::string_view word) {
    static constexpr std::string_view skipped[] = {"fonttbl",
                                                   "colortbl",
                                                   "stylesheet",
                                                   "info",
                                                   "pict",
                                                   "object",
                                                   "header",
                                                   "headerl",
                                                   "headerr",
                                                   "headerf",
                                                   "footer",
                                                   "footerl",
                                                   "footerr",
                                                   "footerf",
                                                   "footnote",
                                                   "fldinst",
                                                   "themedata",
                                                   "datastore",
                                                   "xmlnstbl",
                                                   "listtable",
                                                   "listoverridetable",
                                                   "rsidtbl",
                                                   "generator",
                                                   "latentstyles",
                                                   "filetbl",
                                                   "revtbl",
                                                   "stylesheet",
                                                   "bkmkstart",
                                                   "bkmkend",
                                                   "xe",
                                                   "tc",
                                                   "txe",
                                                   "private",
                                                   "pgdsctbl",
                                                   "operator",
                                                   "author",
                                                   "annotation",
                                                   "atnid",
                                                   "atnauthor",
                                                   "nonshppict",
                                                   "shppict",
                                                   "blipuid",
                                                   "mmathpr",
                                                   "colorschememapping"};
    for (std::string_view name : skipped)
        if (word == name)
            return true;
    return false;
}

// The control words that stand for one punctuation character.
std::optional<char32_t> symbolWord(std::string_view word) {
    static constexpr std::pair<std::string_view, char32_t> symbols[] = {
        {"emdash", U'\u2014'},   {"endash", U'\u2013'}, {"bullet", U'\u2022'},
        {"lquote", U'\u2018'},   {"rquote", U'\u2019'}, {"ldblquote", U'\u201C'},
        {"rdblquote", U'\u201D'}};
    for (const auto& [name, symbol] : symbols)
        if (word == name)
            return symbol;
    return std::nullopt;
}

std::optional<std::string> rtfText(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Read in pieces up to the cap: a small file costs no more than its own size.
    std::string data;
    char buffer[65536];
    while (data.size() < maxRtfBytes &&
           (in.read(buffer, static_cast<std::streamsize>(
                                std::min(sizeof buffer, maxRtfBytes - data.size()))) ||
            in.gcount() > 0))
        data.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (data.compare(0, 5, "{\\rtf") != 0)
        return std::nullopt;

    struct State {
        bool skip = false;
        int unicodeSkip = 1; // \ucN: fallback characters after each \u
    };
    std::vector<State> stack{State{}};
    Collector out(limit);
    CodePage codePage;
    int pendingFallback = 0; // fallback characters still to skip after a \u
    char16_t highSurrogate = 0;
    bool starred = false; // the group began with \*

    auto emit = [&](char32_t c) {
        codePage.flush(out);
        if (!stack.back().skip)
            out.add(c);
    };
    auto emitText = [&](std::string_view text) {
        codePage.flush(out);
        if (!stack.back().skip)
            out.add(text);
    };

    std::size_t i = 0;
    while (i < data.size() && !out.full()) {
        const char c = data[i];
        if (c == '{') {
            codePage.flush(out);
            if (stack.size() > 10000)
                break; // nesting this deep is not a document
            stack.push_back(stack.back());
            starred = false;
            ++i;
            continue;
        }
        if (c == '}') {
            codePage.flush(out);
            if (stack.size() > 1)
                stack.pop_back();
            pendingFallback = 0;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (pendingFallback > 0) {
                --pendingFallback;
            } else if (!stack.back().skip) {
                if (static_cast<unsigned char>(c) < 0x80) {
                    emit(static_cast<char32_t>(c));
                } else {
                    codePage.push(static_cast<unsigned char>(c));
                }
            }
            ++i;
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= data.size())
            break;
        const char next = data[i];
        if (next == '\'') {
            const int high = i + 1 < data.size() ? hexDigitValue(data[i + 1]) : -1;
            const int low = i + 2 < data.size() ? hexDigitValue(data[i + 2]) : -1;
            i += 3;
            if (high < 0 || low < 0)
                continue;
            if (pendingFallback > 0) {
                --pendingFallback;
            } else if (!stack.back().skip) {
                codePage.push(static_cast<unsigned char>(high * 16 + low));
            }
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            ++i;
            switch (next) {
            case '*':
                starred = true;
                stack.back().skip = true; // an unknown destination: ignore the whole group
                break;
            case '~':
                emit(U'\u00A0');
                break;
            case '_':
                emit(U'\u2011');
                break;
            case '-':
                break; // optional hyphen
            case '\n':
            case '\r':
                emitText("\n");
                break;
            case '\\':
            case '{':
            case '}':
                if (pendingFallback > 0)
                    --pendingFallback;
                else
                    emit(static_cast<char32_t>(next));
                break;
            default:
                break;
            }
            continue;
        }
        std::size_t wordEnd = i;
        while (wordEnd < data.size() && wordEnd - i < 32 &&
               std::isalpha(static_cast<unsigned char>(data[wordEnd])))
            ++wordEnd;
        const std::string word = data.substr(i, wordEnd - i);
        i = wordEnd;
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        if (i < data.size() && data[i] == '-') {
            negative = true;
            ++i;
        }
        int digits = 0;
        while (i < data.size() && std::isdigit(static_cast<unsigned char>(data[i])) &&
               digits < 10) {
            parameter = parameter * 10 + (data[i] - '0');
            hasParameter = true;
            ++digits;
            ++i;
        }
        if (negative)
            parameter = -parameter;
        if (i < data.size() && data[i] == ' ')
            ++i; // the delimiter belongs to the control word

        if (isSkippedDestination(word) || (starred && !stack.back().skip)) {
            stack.back().skip = true;
            continue;
        }
        starred = false;
        if (word == "u" && hasParameter) {
            codePage.flush(out);
            const char16_t unit =
                static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter);
            pendingFallback = stack.back().unicodeSkip;
            if (stack.back().skip)
                continue;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                highSurrogate = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate) {
                emit(0x10000 + ((static_cast<char32_t>(highSurrogate) - 0xD800) << 10) +
                     (unit - 0xDC00));
                highSurrogate = 0;
            } else {
                highSurrogate = 0;
                emit(unit);
            }
        } else if (word == "uc" && hasParameter) {
            stack.back().unicodeSkip = static_cast<int>(std::clamp(parameter, 0L, 10L));
        } else if (word == "ansicpg" && hasParameter) {
            codePage.flush(out);
            codePage.select(static_cast<int>(parameter));
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" ||
                   word == "row") {
            emitText("\n");
        } else if (word == "tab" || word == "cell") {
            emitText("\t");
        } else if (const std::optional<char32_t> symbol = symbolWord(word)) {
            emit(*symbol);
        } else if (word == "bin" && hasParameter) {
            // Binary data: skip its bytes.
            i += static_cast<std::size_t>(std::max(0L, parameter));
        }
    }
    codePage.flush(out);
    return out.take();
}

// ---- doc: Word 97–2003 piece table ----

std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2))
                                                        << 16;
}

// Characters 0x80–0x9F of a "compressed" piece follow Windows-1252.
char32_t compressedChar(unsigned char byte) {
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (byte >= 0x80 && byte <= 0x9F)
        return high[byte - 0x80];
    return byte;
}

std::optional<std::string> docText(const std::filesystem::path& file, std::size_t limit) {
    std::optional<std::string> word = OleStorage::readStream(file, "WordDocument", maxPartBytes);
    if (!word || word->size() < 154 || u16(*word, 0) != 0xA5EC)
        return std::nullopt;
    const std::uint16_t flags = u16(*word, 0x0A);
    if (flags & 0x0100)
        return std::nullopt; // encrypted
    // FIB: 32-byte base, csw, fibRgW, cslw, fibRgLw, cbRgFcLcb, fibRgFcLcb.
    const std::size_t csw = u16(*word, 32);
    const std::size_t lwAt = 34 + csw * 2;
    if (lwAt + 2 > word->size())
        return std::nullopt;
    const std::size_t cslw = u16(*word, lwAt);
    const std::size_t rgLw = lwAt + 2;
    const std::size_t fcLcbCountAt = rgLw + cslw * 4;
    if (cslw < 4 || fcLcbCountAt + 2 > word->size())
        return std::nullopt;
    const std::uint32_t ccpText = u32(*word, rgLw + 12);
    const std::size_t pairs = u16(*word, fcLcbCountAt);
    const std::size_t rgFcLcb = fcLcbCountAt + 2;
    if (pairs < 34 || rgFcLcb + 34 * 8 > word->size())
        return std::nullopt;
    const std::uint32_t fcClx = u32(*word, rgFcLcb + 33 * 8);
    const std::uint32_t lcbClx = u32(*word, rgFcLcb + 33 * 8 + 4);

    std::optional<std::string> table =
        OleStorage::readStream(file, (flags & 0x0200) ? "1Table" : "0Table", maxPartBytes);
    if (!table || lcbClx == 0 || static_cast<std::uint64_t>(fcClx) + lcbClx > table->size())
        return std::nullopt;
    // Clx: Prc entries (0x01) then one Pcdt (0x02).
    std::size_t at = fcClx;
    const std::size_t clxEnd = static_cast<std::size_t>(fcClx) + lcbClx;
    while (at < clxEnd && (*table)[at] == 0x01) {
        if (at + 3 > clxEnd)
            return std::nullopt;
        at += 3 + static_cast<std::int16_t>(u16(*table, at + 1));
    }
    if (at + 5 > clxEnd || (*table)[at] != 0x02)
        return std::nullopt;
    const std::uint32_t lcb = u32(*table, at + 1);
    const std::size_t plc = at + 5;
    if (lcb < 16 || plc + lcb > clxEnd)
        return std::nullopt;
    const std::size_t pieces = (lcb - 4) / 12;

    Collector out(limit);
    bool inFieldCode = false;
    int fieldDepth = 0;
    for (std::size_t p = 0; p < pieces && !out.full(); ++p) {
        const std::uint32_t cpStart = u32(*table, plc + p * 4);
        const std::uint32_t cpEnd = std::min(u32(*table, plc + (p + 1) * 4), ccpText);
        const std::size_t pcd = plc + (pieces + 1) * 4 + p * 8;
        if (pcd + 8 > plc + lcb || cpEnd <= cpStart)
            continue;
        const std::uint32_t fc = u32(*table, pcd + 2);
        const bool compressed = fc & 0x40000000u;
        const std::uint64_t offset = compressed ? (fc & ~0x40000000u) / 2 : fc;
        const std::uint64_t count = cpEnd - cpStart;
        const std::uint64_t bytes = compressed ? count : count * 2;
        if (offset + bytes > word->size())
            continue;
        for (std::uint64_t k = 0; k < count && !out.full(); ++k) {
            const char32_t c = compressed
                                   ? compressedChar(static_cast<unsigned char>((*word)[offset + k]))
                                   : u16(*word, static_cast<std::size_t>(offset + k * 2));
            switch (c) {
            case 0x13: // field begin: its code follows, up to the separator
                ++fieldDepth;
                inFieldCode = true;
                continue;
            case 0x14: // field separator: the result follows
                inFieldCode = false;
                continue;
            case 0x15: // field end
                fieldDepth = std::max(0, fieldDepth - 1);
                inFieldCode = false;
                continue;
            default:
                break;
            }
            if (inFieldCode)
                continue;
            if (c == 0x0D || c == 0x0B || c == 0x0C)
                out.add("\n");
            else if (c == 0x07 || c == 0x09)
                out.add("\t");
            else if (c == 0x1E)
                out.add("-");
            else if (c < 0x20 || c == 0x1F || (c >= 0xD800 && c <= 0xDFFF))
                continue; // objects, pictures, optional hyphens, stray surrogates
            else
                out.add(c);
        }
    }
    return out.take();
}

} // namespace

std::optional<std::string> plainText(const std::filesystem::path& file, Format format,
                                     std::size_t maxCharacters) {
    try {
        switch (format) {
        case Format::rtf:
            return rtfText(file, maxCharacters);
        case Format::doc:
            return docText(file, maxCharacters);
        case Format::docx:
            return docxText(file, maxCharacters);
        case Format::odt:
            return odtText(file, maxCharacters);
        }
    } catch (const std::exception&) {
        // Allocation failures in a parser leave no text.
    }
    return std::nullopt;
}

} // namespace quorrel::RichTextReader
