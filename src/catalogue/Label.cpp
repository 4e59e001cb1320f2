#include "catalogue/Label.h"

namespace quorrel {

std::string_view toString(Label::Source source) {
    switch (source) {
    case Label::Source::vlm:
        return "vlm";
    case Label::Source::vlmRetry:
        return "vlmRetry";
    case Label::Source::clip:
        return "clip";
    case Label::Source::rule:
        return "rule";
    }
    return "rule";
}

std::optional<Label::Source> labelSourceFromString(std::string_view text) {
    using S = Label::Source;
    for (S source : {S::vlm, S::vlmRetry, S::clip, S::rule})
        if (text == toString(source))
            return source;
    return std::nullopt;
}

std::string Label::line() const {
    std::string out = category + " | ";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += words[i];
    }
    return out;
}

Json::Value Label::toJson() const {
    Json::Value json = Json::Value::object();
    json["category"] = category;
    json["words"] = words;
    json["source"] = std::string(toString(source));
    if (raw)
        json["raw"] = *raw;
    if (modelCategory)
        json["modelCategory"] = *modelCategory;
    return json;
}

Label Label::fromJson(const Json::Value& json) {
    Json::object(json, "label");
    Label label;
    label.category = Json::string(Json::require(json, "category"), "category");
    label.words = Json::strings(Json::require(json, "words"), "words");
    auto sourceText = Json::string(Json::require(json, "source"), "source");
    auto parsed = labelSourceFromString(sourceText);
    if (!parsed)
        throw DecodingError("The label source \"" + sourceText + "\" is unknown.");
    label.source = *parsed;
    if (const auto* value = Json::optional(json, "raw"))
        label.raw = Json::string(*value, "raw");
    if (const auto* value = Json::optional(json, "modelCategory"))
        label.modelCategory = Json::string(*value, "modelCategory");
    return label;
}

} // namespace quorrel
