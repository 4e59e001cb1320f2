#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel::UnicodeScan {

// Character-level reading of UTF-8 text with ICU: code point classes, user-perceived characters
// (grapheme clusters), trimming and line splitting. Pure functions, callable from any thread.
// Ill-formed UTF-8 reads as U+FFFD; nothing throws.

// Unicode White_Space (blanks, tabs, line breaks, U+0085, U+2028, U+2029, U+3000, ...).
bool isWhiteSpace(char32_t c);
// Any punctuation category (Pc, Pd, Ps, Pe, Pi, Pf, Po).
bool isPunctuation(char32_t c);
// Line breaks: LF, VT, FF, CR, U+0085, U+2028, U+2029.
bool isNewline(char32_t c);

// The code points of the text, and back.
std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view text);

// The number of grapheme clusters ("é" written as e + combining accent counts once).
std::size_t graphemeCount(std::string_view utf8);
// The first `count` grapheme clusters (the whole text when it has fewer).
std::string graphemePrefix(std::string_view utf8, std::size_t count);

// The text without leading and trailing code points for which `strip` is true.
template <class Predicate> std::u32string trimmed(std::u32string_view text, Predicate strip) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && strip(text[begin]))
        ++begin;
    while (end > begin && strip(text[end - 1]))
        --end;
    return std::u32string(text.substr(begin, end - begin));
}

// The text cut at every line break (CR LF counting as one), empty lines dropped.
std::vector<std::string> nonEmptyLines(std::string_view utf8);

} // namespace quorrel::UnicodeScan
