#include "organizer/SortedFile.h"

#include <charconv>
#include <utility>

namespace quorrel {
namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

bool validComponent(std::string_view part) {
    return !part.empty() && part != "." && part != "..";
}

} // namespace

std::string_view toString(SortedFile::LinkKind link) {
    using L = SortedFile::LinkKind;
    switch (link) {
    case L::hardLink:
        return "hardLink";
    case L::clone:
        return "clone";
    case L::copy:
        return "copy";
    case L::skipped:
        return "skipped";
    case L::pending:
        return "pending";
    }
    return "pending";
}

std::optional<SortedFile::LinkKind> linkKindFromString(std::string_view text) {
    using L = SortedFile::LinkKind;
    for (L link : {L::hardLink, L::clone, L::copy, L::skipped, L::pending})
        if (text == toString(link))
            return link;
    return std::nullopt;
}

SortedFile::SortedFile(std::int64_t id_, std::filesystem::path original_, std::uint64_t inode_,
                       MediaKind kind_, Date date_, Category category_,
                       std::vector<std::string> words_, std::optional<Label> label_,
                       std::optional<VideoHints> hints_, std::optional<std::int64_t> duplicateOf_)
    : id(id_), original(std::move(original_)), inode(inode_), kind(kind_), date(date_),
      category(std::move(category_)), words(std::move(words_)), label(std::move(label_)),
      hints(std::move(hints_)), duplicateOf(duplicateOf_) {}

std::string SortedFile::newName() const {
    std::string_view path = relativePath;
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::optional<std::int64_t> SortedFile::number() const {
    std::string name = newName();
    std::string_view rest = name;
    // The second non-empty piece between "_" separators.
    int index = 0;
    while (!rest.empty()) {
        auto cut = rest.find('_');
        std::string_view piece = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (piece.empty())
            continue;
        if (++index < 2)
            continue;
        std::string_view digits = piece;
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        if (digits.empty() || (digits.front() == '-' && piece.front() == '+'))
            return std::nullopt;
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> SortedFile::safeRelativePath() const {
    return Organizer::checkedRelativePath(relativePath);
}

std::size_t SortedFile::hash() const noexcept {
    std::size_t seed = 0;
    combine(seed, std::hash<std::int64_t>{}(id));
    combine(seed, std::hash<std::string>{}(relativePath));
    return seed;
}

Json::Value SortedFile::toJson() const {
    Json::Value json = Json::Value::object();
    json["id"] = id;
    json["original"] = Json::fileUrl(original);
    json["inode"] = inode;
    json["kind"] = std::string(rawValue(kind));
    json["date"] = Json::date(date);
    json["category"] = category.key();
    json["words"] = words;
    if (label)
        json["label"] = label->toJson();
    if (hints)
        json["hints"] = hints->toJson();
    if (duplicateOf)
        json["duplicateOf"] = *duplicateOf;
    json["relativePath"] = relativePath;
    json["link"] = std::string(toString(link));
    if (note)
        json["note"] = *note;
    return json;
}

void SortedFile::writeJson(Json::Writer& out) const {
    // The keys of `toJson` in the sorted order a Value keeps them in.
    out.beginObject();
    out.key("category");
    out.string(category.key());
    out.key("date");
    out.string(Dates::iso8601(date));
    if (duplicateOf) {
        out.key("duplicateOf");
        out.integer(*duplicateOf);
    }
    if (hints) {
        out.key("hints");
        out.value(hints->toJson());
    }
    out.key("id");
    out.integer(id);
    out.key("inode");
    out.unsignedInteger(inode);
    out.key("kind");
    out.string(rawValue(kind));
    if (label) {
        out.key("label");
        out.value(label->toJson());
    }
    out.key("link");
    out.string(toString(link));
    if (note) {
        out.key("note");
        out.string(*note);
    }
    out.key("original");
    out.string(Json::fileUrl(original));
    out.key("relativePath");
    out.string(relativePath);
    out.key("words");
    out.strings(words);
    out.endObject();
}

SortedFile SortedFile::fromJson(const Json::Value& json) {
    Json::object(json, "file");
    SortedFile file(Json::integer(Json::require(json, "id"), "id"),
                    Json::path(Json::require(json, "original"), "original"),
                    Json::unsignedInteger(Json::require(json, "inode"), "inode"),
                    Json::require(json, "kind").get<MediaKind>(),
                    Json::date(Json::require(json, "date"), "date"),
                    Category::fromJson(Json::require(json, "category")),
                    Json::strings(Json::require(json, "words"), "words"));
    if (const auto* value = Json::optional(json, "label"))
        file.label = Label::fromJson(*value);
    if (const auto* value = Json::optional(json, "hints"))
        file.hints = VideoHints::fromJson(*value);
    if (const auto* value = Json::optional(json, "duplicateOf"))
        file.duplicateOf = Json::integer(*value, "duplicateOf");
    file.relativePath = Json::string(Json::require(json, "relativePath"), "relativePath");
    auto linkText = Json::string(Json::require(json, "link"), "link");
    auto link = linkKindFromString(linkText);
    if (!link)
        throw DecodingError("The placement \"" + linkText + "\" is unknown.");
    file.link = *link;
    if (const auto* value = Json::optional(json, "note"))
        file.note = Json::string(*value, "note");
    return file;
}

namespace Organizer {

std::optional<std::filesystem::path> checkedRelativePath(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view folder = text.substr(0, slash);
    std::string_view name = text.substr(slash + 1);
    if (!validComponent(folder) || !validComponent(name) ||
        name.find('/') != std::string_view::npos)
        return std::nullopt;
    return std::filesystem::path(text);
}

} // namespace Organizer
} // namespace quorrel
