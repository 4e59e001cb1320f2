#include "catalogue/Slug.h"

#include "platform/text/TextFold.h"

namespace quorrel::Slug {
namespace {

bool isAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

const std::unordered_set<std::string>& stopWords() {
    static const auto* set = new std::unordered_set<std::string>{
        "a", "an", "the", "of", "and", "with", "on", "in", "at", "to", "is", "it", "its"};
    return *set;
}

std::vector<std::string> words(std::string_view text) {
    // Folding leaves valid UTF-8 (already lower-case): every byte of a non-ASCII scalar is
    // above 127, so walking bytes walks scalars here.
    std::string folded = TextFold::fold(text);
    constexpr std::string_view rightQuote = "\u2019";

    std::vector<std::string> result;
    std::string word;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        char c = folded[i];
        if (c == '\'')
            continue;
        if (folded.compare(i, rightQuote.size(), rightQuote) == 0) {
            i += rightQuote.size() - 1;
            continue;
        }
        if (isAsciiAlphanumeric(c)) {
            word += asciiLower(c);
        } else if (!word.empty()) {
            result.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        result.push_back(std::move(word));
    return result;
}

std::string make(std::string_view text, std::int64_t maxWords) {
    std::vector<std::string> all = words(text);
    const auto& stops = stopWords();
    std::vector<std::string> kept;
    for (const std::string& word : all)
        if (!stops.contains(word))
            kept.push_back(word);
    const std::vector<std::string>& chosen = kept.size() < 2 ? all : kept;

    std::string slug;
    std::int64_t count = 0;
    for (const std::string& word : chosen) {
        if (count >= maxWords)
            break;
        if (count > 0)
            slug += '-';
        slug += word;
        ++count;
    }
    return slug;
}

} // namespace quorrel::Slug
