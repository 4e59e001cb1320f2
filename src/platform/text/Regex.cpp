/*
 * Wraps ICU regular expressions so that searches run directly on the caller's UTF-8 bytes. The
 * constructor compiles the pattern once; each search then opens a UText over the text, makes its
 * own matcher and turns ICU's positions into byte ranges. No match state is kept between calls,
 * which is what lets threads share one Regex. A UText or matcher that cannot be made reads as no
 * match rather than an error.
 */
#include "platform/text/Regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace quorrel {
namespace {

// A UText over UTF-8 bytes: native indices are byte offsets.
struct Utf8Text {
    // Null when opening failed, so callers check it before making a matcher.
    UText* text = nullptr;
    explicit Utf8Text(std::string_view bytes) {
        UErrorCode status = U_ZERO_ERROR;
        text = utext_openUTF8(nullptr, bytes.data(), static_cast<int64_t>(bytes.size()), &status);
        if (U_FAILURE(status))
            text = nullptr;
    }
    ~Utf8Text() {
        if (text)
            utext_close(text);
    }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
};

// Needs a matcher whose last find succeeded, as the positions are read from that match.
Regex::Match currentMatch(icu::RegexMatcher& matcher) {
    UErrorCode status = U_ZERO_ERROR;
    Regex::Match match;
    match.whole.begin = static_cast<std::size_t>(matcher.start64(status));
    match.whole.end = static_cast<std::size_t>(matcher.end64(status));
    int32_t count = matcher.groupCount();
    for (int32_t g = 1; g <= count; ++g) {
        int64_t b = matcher.start64(g, status);
        int64_t e = matcher.end64(g, status);
        // ICU reports -1 for a group that took no part. For "(a)|(b)" on "b", group 1 is absent
        // and group 2 is [0, 1).
        if (U_FAILURE(status) || b < 0)
            match.groups.push_back(std::nullopt);
        else
            match.groups.push_back(
                Regex::Match::Range{static_cast<std::size_t>(b), static_cast<std::size_t>(e)});
        // ICU calls do nothing once the status holds a failure, so it is cleared to keep one bad
        // group from blanking those after it.
        status = U_ZERO_ERROR;
    }
    return match;
}

} // namespace

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;

    // A fresh matcher over `text`; matchers are cheap and keep every call independent.
    std::unique_ptr<icu::RegexMatcher> matcher(UText* text) const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(status));
        if (U_FAILURE(status) || !m)
            return nullptr;
        // The matcher reads the caller's bytes in place, so they must outlive it.
        m->reset(text);
        return m;
    }
};

std::optional<std::string_view> Regex::Match::group(std::string_view source,
                                                    std::size_t number) const {
    // Zero is refused before the subtraction, which would wrap around. The whole match is not a
    // group here.
    if (number == 0 || number > groups.size() || !groups[number - 1])
        return std::nullopt;
    const Range& r = *groups[number - 1];
    return source.substr(r.begin, r.end - r.begin);
}

Regex::Regex(std::string_view pattern, Options options) : m_compiled(new Compiled) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    uint32_t flags = options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    m_compiled->pattern.reset(icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !m_compiled->pattern)
        throw RegexError("The pattern \"" + std::string(pattern) +
                         "\" is not a valid regular expression (" + u_errorName(status) + ").");
}

// Defined here, where Compiled is a complete type, as the unique_ptr needs to destroy it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view text) const {
    return find(text).has_value();
}

bool Regex::matches(std::string_view text) const {
    Utf8Text utf8(text);
    if (!utf8.text)
        return false;
    auto m = m_compiled->matcher(utf8.text);
    if (!m)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    bool result = m->matches(status);
    return U_SUCCESS(status) && result;
}

std::optional<Regex::Match> Regex::find(std::string_view text, std::size_t from) const {
    // A start equal to the size is allowed, so a pattern that matches empty text can still match
    // at the end.
    if (from > text.size())
        return std::nullopt;
    Utf8Text utf8(text);
    if (!utf8.text)
        return std::nullopt;
    auto m = m_compiled->matcher(utf8.text);
    if (!m)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!m->find(static_cast<int64_t>(from), status) || U_FAILURE(status))
        return std::nullopt;
    return currentMatch(*m);
}

std::vector<Regex::Match> Regex::findAll(std::string_view text) const {
    std::vector<Match> out;
    Utf8Text utf8(text);
    if (!utf8.text)
        return out;
    auto m = m_compiled->matcher(utf8.text);
    if (!m)
        return out;
    // Each find resumes after the previous match: "[0-9]+" on "a12b3" gives [1, 3) and then [4,
    // 5).
    while (m->find()) {
        out.push_back(currentMatch(*m));
    }
    return out;
}

} // namespace quorrel
