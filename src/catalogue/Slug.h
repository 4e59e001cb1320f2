#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorrel {

// Folds any text (a file name, a label, a model reply, a folder name) into lower-case ASCII
// words and joins a few of them with "-" for file names and prefixes. Pure functions, callable
// from any thread; text that is not valid UTF-8 is read lossily (an invalid byte ends a word).
namespace Slug {

// a, an, the, of, and, with, on, in, at, to, is, it, its. Built once, never destroyed.
const std::unordered_set<std::string>& stopWords();

// The words in order: the text folded without case, diacritics and width, apostrophes (' and
// U+2019) removed, then cut at every character that is not an ASCII letter or digit.
// "Café de l’Été 2024!" gives cafe, de, lete, 2024.
std::vector<std::string> words(std::string_view text);

// The first `maxWords` words without stop words, joined with "-"; when fewer than 2 words are
// left without stop words, all the words are used. Possibly empty (also for maxWords <= 0).
std::string make(std::string_view text, std::int64_t maxWords);

} // namespace Slug
} // namespace quorrel
