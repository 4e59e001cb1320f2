#pragma once

#include "catalogue/VideoHints.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// `LabelFormat`: the texts the vision-language describer sends to its model and the rules that
// turn the model's free reply into a category and words. Pure functions, callable from any
// thread; nothing throws.
namespace LabelFormat {

// One category the model may choose, with the line that tells it when to.
struct Choice {
    std::string name;
    std::string definition;
    bool operator==(const Choice&) const = default;
};

// A usable reply: one of the allowed names, spelled as in the list, and at most 6 words.
struct Parsed {
    std::string category;
    std::vector<std::string> words;
    bool operator==(const Parsed&) const = default;
};

// The eleven themes in their order, with their definitions.
std::vector<Choice> themeChoices();
// One choice per folder name ("photos that belong to \"name\""), then Other.
std::vector<Choice> folderChoices(const std::vector<std::string>& folders);
// The three video types in prompt order.
std::vector<Choice> videoChoices();
// The choices' names.
std::vector<std::string> names(const std::vector<Choice>& choices);

std::string photoPrompt(const std::vector<Choice>& choices);
std::string videoPrompt(const VideoHints& hints);
std::string sheetPrompt(std::int64_t count, const std::vector<Choice>& choices);
// The prompt again, after the first 60 characters of the reply that did not follow it.
std::string retryPrompt(std::string_view prompt, std::string_view previous);

// A reply as a JSON object, as "category: ..." fields, or as a free first line; nothing when
// no allowed category can be read from it.
std::optional<Parsed> parse(std::string_view reply, const std::vector<std::string>& allowed);
// A grid reply (a JSON array of {"n", "category", "description"}): photo number (1 to count) to
// its entry; a later entry for the same number wins. Empty when the array cannot be read.
std::map<std::int64_t, Parsed> parseSheet(std::string_view reply, std::int64_t count,
                                          const std::vector<std::string>& allowed);
// True when three or more consecutive words of the reply occur consecutively in the prompt.
bool copiesPrompt(const std::vector<std::string>& words, std::string_view prompt);

// The first group of "(?:key)\"?\\s*:\\s*\"?([^\"\\n,}]+)" (case-insensitive) trimmed of
// blanks; nothing without a match.
std::optional<std::string> fieldValue(std::string_view key, std::string_view text);
// The allowed name a category text stands for: equal keys (case, diacritics, "&"/"and",
// punctuation ignored), then a plural "s" either side, then a unique prefix of more than 3
// characters.
std::optional<std::string> matchCategory(std::string_view text,
                                         const std::vector<std::string>& allowed);

} // namespace LabelFormat
} // namespace quorrel
