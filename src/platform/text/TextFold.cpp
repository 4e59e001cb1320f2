/*
 * Brings text to comparable forms by converting UTF-8 to ICU's UTF-16 strings, transforming them
 * and converting back. `fold` is the loosest form, dropping width, case and accents in turn, while
 * `caseFolded` drops case alone and backs the substring search. When a normalizer is unavailable
 * or fails, the text comes back as far as it was processed.
 */
#include "platform/text/TextFold.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace quorrel::TextFold {
namespace {

icu::UnicodeString fromUtf8(std::string_view utf8) {
    // ICU lengths are 32-bit; texts this code folds are names and short phrases.
    auto length = static_cast<std::int32_t>(std::min<std::size_t>(utf8.size(), INT32_MAX));
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), length));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The Halfwidth and Fullwidth Forms block, folded by compatibility composition character by
// character (full-width "Ａ" becomes "A", half-width katakana become full-width).
icu::UnicodeString foldWidth(const icu::UnicodeString& text, const icu::Normalizer2& nfkc) {
    icu::UnicodeString out;
    for (std::int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        // Advances by one or two UTF-16 units, so a surrogate pair is never split.
        i += U16_LENGTH(c);
        // Other compatibility characters, such as a superscript two, stay as they are because only
        // this block is normalized.
        if (c >= 0xFF00 && c <= 0xFFEF) {
            UErrorCode status = U_ZERO_ERROR;
            icu::UnicodeString folded = nfkc.normalize(icu::UnicodeString(c), status);
            out.append(U_SUCCESS(status) ? folded : icu::UnicodeString(c));
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

std::string fold(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // One check covers both lookups, since a failure in the first carries through the shared
    // status.
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status))
        return toUtf8(fromUtf8(utf8));

    icu::UnicodeString text = foldWidth(fromUtf8(utf8), *nfkc);
    text.foldCase(U_FOLD_CASE_DEFAULT);
    // Decomposing splits "é" into "e" and a combining accent, which the loop below can then drop.
    // A precomposed letter would otherwise keep its accent.
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_FAILURE(status))
        return toUtf8(text);

    icu::UnicodeString out;
    for (std::int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK)
            out.append(c);
    }
    return toUtf8(out);
}

std::string lowercased(std::string_view utf8) {
    icu::UnicodeString text = fromUtf8(utf8);
    // The root locale keeps "I" lowering to "i" even on a Turkish system.
    text.toLower(icu::Locale::getRoot());
    return toUtf8(text);
}

std::string caseFolded(std::string_view utf8) {
    const char* language = icu::Locale::getDefault().getLanguage();
    bool turkic = std::strcmp(language, "tr") == 0 || std::strcmp(language, "az") == 0;
    icu::UnicodeString text = fromUtf8(utf8);
    // With the Turkic option "I" folds to dotless "ı" and "İ" to "i"; by default "I" folds to "i".
    text.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return toUtf8(text);
    // Composing makes "é" equal to "e" plus a combining accent, so the two spellings compare byte
    // for byte.
    icu::UnicodeString composed = nfc->normalize(text, status);
    return toUtf8(U_SUCCESS(status) ? composed : text);
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty())
        return true;
    // Both sides must be folded alike: "Straße" becomes "strasse", so "STRASSE" is found in it.
    // UTF-8 lets a plain byte search match only at character boundaries.
    return caseFolded(haystack).find(caseFolded(needle)) != std::string::npos;
}

} // namespace quorrel::TextFold
