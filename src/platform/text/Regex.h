#pragma once

#include "platform/Error.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// A pattern that does not compile. The sentence names the pattern.
class RegexError : public Error {
public:
    using Error::Error;
};

// A regular expression (ICU syntax) compiled once and then shared: every const member may be
// called from any thread at the same time. Texts are UTF-8; an ill-formed byte sequence reads as
// U+FFFD and never fails. Positions are byte offsets into the text that was searched, so a
// match of a text that is not valid UTF-8 still slices the original bytes.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
    };

    // One match: the whole match and each capture group, as byte ranges [begin, end).
    struct Match {
        struct Range {
            std::size_t begin = 0;
            std::size_t end = 0;
        };
        Range whole;
        std::vector<std::optional<Range>> groups; // groups[0] is capture group 1

        std::string_view text(std::string_view source) const {
            return source.substr(whole.begin, whole.end - whole.begin);
        }
        // The text of capture group `number` (from 1); no value when it took no part.
        std::optional<std::string_view> group(std::string_view source, std::size_t number) const;
    };

    // Throws RegexError when the pattern does not compile.
    explicit Regex(std::string_view pattern) : Regex(pattern, Options{}) {}
    Regex(std::string_view pattern, Options options);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // True when the pattern matches somewhere in the text.
    bool search(std::string_view text) const;
    // True when the pattern matches the whole text.
    bool matches(std::string_view text) const;
    // The first match that starts at or after byte `from`.
    std::optional<Match> find(std::string_view text, std::size_t from = 0) const;
    // Every match, left to right, without overlaps.
    std::vector<Match> findAll(std::string_view text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

} // namespace quorrel
