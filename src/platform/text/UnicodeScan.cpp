/*
 * Classifies code points, converts between UTF-8 and UTF-32, and cuts text by grapheme cluster or
 * line. `decode` and `encode` are the base of the rest: run one after the other they also repair
 * ill-formed input, which the grapheme functions do before using byte offsets. Line splitting
 * works on the decoded code points and encodes each piece again.
 */
#include "platform/text/UnicodeScan.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace quorrel::UnicodeScan {

bool isWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isPunctuation(char32_t c) {
    return u_ispunct(static_cast<UChar32>(c));
}

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::u32string decode(std::string_view utf8) {
    std::u32string out;
    // Enough for any input, as each code point uses up at least one byte.
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values past U+10FFFF have no UTF-8 form. They must be replaced here
        // because the append macro below checks nothing.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        uint8_t buffer[4];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

namespace {

// Byte offset just past the first `count` grapheme clusters (or the text's length).
std::size_t graphemeEnd(std::string_view utf8, std::size_t count, std::size_t* counted) {
    // Repair ill-formed input first so that byte offsets stay meaningful.
    const std::string clean = encode(decode(utf8));
    std::size_t seen = 0;
    std::size_t end = 0;
    UErrorCode status = U_ZERO_ERROR;
    UText* text =
        utext_openUTF8(nullptr, clean.data(), static_cast<int64_t>(clean.size()), &status);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) {
        breaks->setText(text, status);
        breaks->first();
        // Boundaries are byte offsets, since the iterator runs over a UTF-8 UText. For "e",
        // U+0301, "x" and a count of 1, the first boundary is 3, so `end` is 3. A count of 0
        // leaves it at 0.
        for (int32_t next = breaks->next(); next != icu::BreakIterator::DONE && seen < count;
             next = breaks->next()) {
            ++seen;
            end = static_cast<std::size_t>(next);
        }
    } else {
        // Without a break iterator, count code points.
        const std::u32string points = decode(clean);
        seen = std::min(count, points.size());
        end = encode(std::u32string_view(points).substr(0, seen)).size();
    }
    utext_close(text);
    if (counted)
        *counted = seen;
    return end;
}

} // namespace

std::size_t graphemeCount(std::string_view utf8) {
    std::size_t counted = 0;
    // The largest possible count never stops the loop early, so every cluster is counted.
    graphemeEnd(utf8, static_cast<std::size_t>(-1), &counted);
    return counted;
}

std::string graphemePrefix(std::string_view utf8, std::size_t count) {
    // The offset refers to repaired text, so the cut must be made in the same text: one bad byte
    // grows to the three bytes of U+FFFD.
    const std::string clean = encode(decode(utf8));
    return clean.substr(0, graphemeEnd(clean, count, nullptr));
}

std::vector<std::string> nonEmptyLines(std::string_view utf8) {
    std::vector<std::string> lines;
    const std::u32string text = decode(utf8);
    std::size_t start = 0;
    // Runs one step past the last code point so that a final line without a line break is also
    // stored.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text[i]))
            continue;
        if (i > start)
            lines.push_back(encode(std::u32string_view(text).substr(start, i - start)));
        // Steps over the LF of a CR LF pair; the bound also keeps the end position from being
        // read.
        if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

} // namespace quorrel::UnicodeScan
