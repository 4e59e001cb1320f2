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

} // namespace TextFold
} // namespace quorrel
