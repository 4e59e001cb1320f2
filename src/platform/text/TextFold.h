#pragma once

#include <string>
#include <string_view>

namespace quorrel {

// Locale-independent folding of UTF-8 text with ICU, for matching words rather than showing
// them. Every function is pure and may be called from any thread. Input that is not valid
// UTF-8 is read lossily: each invalid sequence becomes U+FFFD; nothing throws.
namespace TextFold {

// Case-, diacritic- and width-insensitive form: full-width forms become their ordinary
// counterparts, case is folded (ß becomes ss), and the text is decomposed with every
// non-spacing mark removed, so "Café" and "ＣＡＦＥ" both become "cafe".
std::string fold(std::string_view utf8);

// Full lower-casing under the root locale.
std::string lowercased(std::string_view utf8);

// The form in which two texts compare without letter case for the user: full case folding
// (Turkish and Azerbaijani keep dotted and dotless i apart when the default locale is one of
// theirs), composed to NFC. Accents and width stay significant, unlike `fold`.
std::string caseFolded(std::string_view utf8);

// Whether `needle` occurs in `haystack` when letter case is ignored as in `caseFolded`; an
// empty needle occurs in every text.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

} // namespace TextFold
} // namespace quorrel
