#pragma once

#include "catalogue/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// How one file was labelled: its category text (a title, or a model's category word), its
// descriptive words, who decided, and the model's raw reply. A plain value kept with each sorted
// file in the run record.
struct Label {
    // Who decided. The text form is the case name.
    enum class Source { vlm, vlmRetry, clip, rule };

    std::string category;
    std::vector<std::string> words;
    Source source = Source::rule;
    std::optional<std::string> raw;
    std::optional<std::string> modelCategory;

    // The category, " | ", then the words joined with single blanks: "Travel | beach sunset".
    std::string line() const;

    bool operator==(const Label&) const = default;

    // Keys "category", "words", "source", "raw", "modelCategory"; the last two are left out when
    // absent.
    Json::Value toJson() const;
    // Strict: "raw" and "modelCategory" may be missing or null, every other key is required, and
    // "source" must be one of the four case names exactly. Throws DecodingError.
    static Label fromJson(const Json::Value& json);
};

// "vlm", "vlmRetry", "clip" or "rule".
std::string_view toString(Label::Source source);
// The case whose name matches exactly; no value for any other text ("VLM" included).
std::optional<Label::Source> labelSourceFromString(std::string_view text);

} // namespace quorrel

template <> struct std::hash<quorrel::Label::Source> {
    std::size_t operator()(quorrel::Label::Source source) const noexcept {
        return std::hash<std::string_view>{}(quorrel::toString(source));
    }
};
