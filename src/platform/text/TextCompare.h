#pragma once

#include <string>
#include <string_view>

namespace quorrel {

// The order in which a file manager lists names: the user's locale, case-insensitive, accents
// significant, runs of digits compared as numbers ("img2" before "img10"). Texts are UTF-8; an
// ill-formed byte sequence reads as U+FFFD. Thread-safe: one collator is built on first use and
// only read afterwards.
namespace TextCompare {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int localizedStandard(std::string_view a, std::string_view b);

inline bool localizedStandardLess(std::string_view a, std::string_view b) {
    return localizedStandard(a, b) < 0;
}

// A byte string whose plain byte order (std::string::compare) is the order of
// `localizedStandard`; for sorting many texts, compute each key once.
std::string sortKey(std::string_view text);

} // namespace TextCompare
} // namespace quorrel
