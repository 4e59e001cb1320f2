#include "analysis/DescriberPrompts.h"

#include "catalogue/Slug.h"
#include "catalogue/Theme.h"
#include "catalogue/VideoType.h"
#include "platform/text/Regex.h"
#include "platform/text/TextFold.h"
#include "platform/text/UnicodeScan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace quorrel::LabelFormat {

namespace {

constexpr std::size_t maxWords = 6;

bool isBlank(char32_t c) {
    return UnicodeScan::isWhiteSpace(c) && !UnicodeScan::isNewline(c);
}

std::string trimBlanks(std::string_view text) {
    return UnicodeScan::encode(UnicodeScan::trimmed(UnicodeScan::decode(text), isBlank));
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

std::string definitionLines(const std::vector<Choice>& choices) {
    std::vector<std::string> lines;
    for (const Choice& choice : choices)
        lines.push_back(choice.name + ": " + choice.definition);
    return joined(lines, "\n");
}

std::vector<std::string> firstWords(std::string_view text) {
    std::vector<std::string> words = Slug::words(text);
    if (words.size() > maxWords)
        words.resize(maxWords);
    return words;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    std::string result;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(what, at)) != std::string::npos;
         at = found + what.size())
        result.append(text, at, found - at).append(with);
    result.append(text, at, std::string::npos);
    text = std::move(result);
}

// The text matching ignores: folded, "&" read as "and", only ASCII letters and digits, then
// every "and" deleted.
std::string key(std::string_view text) {
    std::string folded = TextFold::fold(text);
    replaceAll(folded, "&", " and ");
    std::string kept;
    for (const char c : folded)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            kept += c;
    replaceAll(kept, "and", "");
    return kept;
}

std::string withoutFinalS(const std::string& key) {
    return !key.empty() && key.back() == 's' ? key.substr(0, key.size() - 1) : key;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    return TextFold::lowercased(text.substr(0, prefix.size())) == TextFold::lowercased(prefix);
}

// The text from the first "{" to the "}" that closes it, braces inside strings not counted.
std::optional<std::string_view> firstObject(std::string_view reply) {
    const std::size_t start = reply.find('{');
    if (start == std::string_view::npos)
        return std::nullopt;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = start; i < reply.size(); ++i) {
        const char c = reply[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return reply.substr(start, i - start + 1);
        }
    }
    return std::nullopt;
}

const std::string* stringValue(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::optional<std::int64_t> integerValue(const nlohmann::json& value) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            return static_cast<std::int64_t>(number);
        return std::nullopt;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::int64_t number = 0;
        const char* end = text.data() + text.size();
        const auto [at, error] =
            std::from_chars(text.data() + (!text.empty() && text[0] == '+'), end, number);
        if (error == std::errc() && at == end && !text.empty())
            return number;
    }
    return std::nullopt;
}

std::optional<Parsed> fromObject(const nlohmann::json& object,
                                 const std::vector<std::string>& allowed) {
    const nlohmann::json* category = nullptr;
    for (const char* name : {"category", "type", "theme"}) {
        if (const auto it = object.find(name); it != object.end()) {
            category = &*it;
            break;
        }
    }
    if (!category || !category->is_string())
        return std::nullopt;
    const auto name = matchCategory(category->get_ref<const std::string&>(), allowed);
    if (!name)
        return std::nullopt;
    const std::string* words = stringValue(object, "description");
    if (!words)
        words = stringValue(object, "words");
    return Parsed{*name, words ? firstWords(*words) : std::vector<std::string>{}};
}

std::optional<Parsed> fromFreeText(std::string_view reply,
                                   const std::vector<std::string>& allowed) {
    std::string line;
    for (const std::string& candidate : UnicodeScan::nonEmptyLines(reply)) {
        line = trimBlanks(candidate);
        if (!line.empty())
            break;
    }
    if (line.empty())
        return std::nullopt;
    for (const std::string_view mark : {"**", "`", "\"", "“", "”", "[", "]", "<", ">"})
        replaceAll(line, mark, "");
    for (const std::string_view lead : {"category:", "type:", "answer:", "theme:", "- "}) {
        if (startsWithIgnoringCase(line, lead))
            line = trimBlanks(std::string_view(line).substr(lead.size()));
    }
    if (const std::size_t bar = line.find('|'); bar != std::string::npos) {
        const auto name = matchCategory(std::string_view(line).substr(0, bar), allowed);
        if (!name)
            return std::nullopt;
        std::string rest = line.substr(bar + 1);
        std::replace(rest.begin(), rest.end(), '|', ' ');
        return Parsed{*name, firstWords(rest)};
    }
    for (const std::string& name : allowed) {
        if (!startsWithIgnoringCase(line, name))
            continue;
        std::u32string rest = UnicodeScan::decode(std::string_view(line).substr(name.size()));
        rest = UnicodeScan::trimmed(rest, [](char32_t c) {
            return isBlank(c) || c == U':' || c == U'-' || c == U'–' || c == U'—' || c == U',';
        });
        return Parsed{name, firstWords(UnicodeScan::encode(rest))};
    }
    return std::nullopt;
}

} // namespace

std::vector<Choice> themeChoices() {
    std::vector<Choice> choices;
    for (const Theme theme : allThemes)
        choices.push_back({std::string(rawValue(theme)), std::string(definition(theme))});
    return choices;
}

std::vector<Choice> folderChoices(const std::vector<std::string>& folders) {
    std::vector<Choice> choices;
    for (const std::string& folder : folders)
        choices.push_back({folder, "photos that belong to \"" + folder + "\""});
    choices.push_back({std::string(rawValue(Theme::other)), "fits none of these folders"});
    return choices;
}

std::vector<Choice> videoChoices() {
    std::vector<Choice> choices;
    for (const VideoType type : allVideoTypes)
        choices.push_back({std::string(rawValue(type)), std::string(definition(type))});
    return choices;
}

std::vector<std::string> names(const std::vector<Choice>& choices) {
    std::vector<std::string> result;
    for (const Choice& choice : choices)
        result.push_back(choice.name);
    return result;
}

std::string photoPrompt(const std::vector<Choice>& choices) {
    return "Classify this photo from a creator's camera roll. Reply with JSON only: "
           "{\"category\": \"...\", \"description\": \"...\"}\ncategory is one of: " +
           joined(names(choices), ", ") + ".\nHow to choose:\n" + definitionLines(choices) +
           "\ndescription is 3 to 6 lowercase words about what is in the photo.";
}

std::string sheetPrompt(std::int64_t count, const std::vector<Choice>& choices) {
    const std::string n = std::to_string(count);
    return "This image shows " + n +
           " photos from a creator's camera roll on a grid, each with a big number (1 to " + n +
           ", left to right, top to bottom).\nClassify each photo. Reply with JSON only: "
           "[{\"n\": 1, \"category\": \"...\", \"description\": \"...\"}, …] with one entry per "
           "photo.\ncategory is one of: " +
           joined(names(choices), ", ") + ".\nHow to choose:\n" + definitionLines(choices) +
           "\ndescription is 3 to 6 lowercase words about what is in that photo.";
}

std::string videoPrompt(const VideoHints& hints) {
    std::string speech;
    if (hints.hasSpeech) {
        std::vector<std::string> words;
        std::size_t at = 0;
        const std::string& transcript = hints.transcript;
        while (at <= transcript.size() && words.size() < 40) {
            std::size_t end = transcript.find(' ', at);
            if (end == std::string::npos)
                end = transcript.size();
            if (end > at)
                words.push_back(transcript.substr(at, end - at));
            at = end + 1;
        }
        speech = "Someone speaks in this clip. First words heard: \"" + joined(words, " ") + "\"";
    } else {
        speech = "Nobody speaks in this clip (silence, ambient sound or music only).";
    }
    std::string face;
    if (hints.framesWithFace == 0) {
        face = "Face detection found no human face in the three frames (it misses cartoon, "
               "animal and side-on faces).";
    } else {
        const char* size = hints.largestFace > 0.08   ? "large, filling the frame"
                           : hints.largestFace > 0.02 ? "medium size"
                                                      : "small, in the distance";
        face = "A face is detected in " + std::to_string(hints.framesWithFace) +
               " of the 3 frames (" + size + ").";
    }
    std::string screen;
    if (!hints.screenText.empty())
        screen = "\nText on screen: \"" + UnicodeScan::graphemePrefix(hints.screenText, 80) + "\"";
    const std::vector<Choice> types = videoChoices();
    return "Classify this video clip from a creator's footage. The image shows three frames of "
           "the clip, at 20%, 50% and 80%, left to right.\n" +
           speech + "\n" + face + screen +
           "\nReply with JSON only: {\"type\": \"...\", \"description\": \"...\"}\ntype is one "
           "of: " +
           joined(names(types), ", ") + ".\nHow to choose:\n" + definitionLines(types) +
           "\ndescription is 3 to 6 lowercase words: for Talking head and Voiceover, the topic "
           "of what is said; for B-roll, what we see.";
}

std::string retryPrompt(std::string_view prompt, std::string_view previous) {
    return "Your previous answer \"" + UnicodeScan::graphemePrefix(previous, 60) +
           "\" did not follow the format or used a category that is not in the list.\n" +
           std::string(prompt);
}

std::optional<std::string> matchCategory(std::string_view text,
                                         const std::vector<std::string>& allowed) {
    const std::string wanted = key(text);
    if (wanted.empty())
        return std::nullopt;
    std::vector<std::string> keys;
    for (const std::string& name : allowed)
        keys.push_back(key(name));
    for (std::size_t i = 0; i < allowed.size(); ++i)
        if (keys[i] == wanted)
            return allowed[i];
    const std::string singular = withoutFinalS(wanted);
    for (std::size_t i = 0; i < allowed.size(); ++i)
        if (keys[i] == singular || withoutFinalS(keys[i]) == wanted)
            return allowed[i];
    if (wanted.size() > 3) {
        std::optional<std::string> only;
        for (std::size_t i = 0; i < allowed.size(); ++i) {
            if (keys[i].compare(0, singular.size(), singular) != 0)
                continue;
            if (only)
                return std::nullopt;
            only = allowed[i];
        }
        return only;
    }
    return std::nullopt;
}

std::optional<std::string> fieldValue(std::string_view key, std::string_view text) {
    const Regex pattern("(?:" + std::string(key) + ")\"?\\s*:\\s*\"?([^\"\\n,}]+)",
                        Regex::Options{.caseInsensitive = true});
    const auto match = pattern.find(text);
    if (!match)
        return std::nullopt;
    const auto group = match->group(text, 1);
    if (!group)
        return std::nullopt;
    return trimBlanks(*group);
}

std::optional<Parsed> parse(std::string_view reply, const std::vector<std::string>& allowed) {
    if (const auto object = firstObject(reply)) {
        const nlohmann::json json = nlohmann::json::parse(*object, nullptr, false);
        if (json.is_object())
            return fromObject(json, allowed);
    }
    if (const auto category = fieldValue("category|type", reply)) {
        if (const auto name = matchCategory(*category, allowed)) {
            const auto description = fieldValue("description", reply);
            return Parsed{*name,
                          description ? firstWords(*description) : std::vector<std::string>{}};
        }
    }
    return fromFreeText(reply, allowed);
}

std::map<std::int64_t, Parsed> parseSheet(std::string_view reply, std::int64_t count,
                                          const std::vector<std::string>& allowed) {
    std::map<std::int64_t, Parsed> entries;
    const std::size_t open = reply.find('[');
    const std::size_t close = reply.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return entries;
    const nlohmann::json json =
        nlohmann::json::parse(reply.substr(open, close - open + 1), nullptr, false);
    if (!json.is_array())
        return entries;
    for (const nlohmann::json& element : json)
        if (!element.is_object())
            return entries;
    std::int64_t position = 0;
    for (const nlohmann::json& element : json) {
        ++position;
        std::int64_t number = position;
        if (const auto it = element.find("n"); it != element.end())
            number = integerValue(*it).value_or(position);
        if (number < 1 || number > count)
            continue;
        const std::string* category = stringValue(element, "category");
        if (!category)
            continue;
        const auto name = matchCategory(*category, allowed);
        if (!name)
            continue;
        const std::string* description = stringValue(element, "description");
        entries[number] =
            Parsed{*name, description ? firstWords(*description) : std::vector<std::string>{}};
    }
    return entries;
}

bool copiesPrompt(const std::vector<std::string>& words, std::string_view prompt) {
    if (words.size() < 3)
        return false;
    const std::vector<std::string> source = Slug::words(prompt);
    for (std::size_t length = words.size(); length >= 3; --length) {
        for (std::size_t start = 0; start + length <= words.size(); ++start) {
            const auto first = words.begin() + static_cast<std::ptrdiff_t>(start);
            const auto last = first + static_cast<std::ptrdiff_t>(length);
            if (std::search(source.begin(), source.end(), first, last) != source.end())
                return true;
        }
    }
    return false;
}

} // namespace quorrel::LabelFormat
