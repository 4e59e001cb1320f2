#include "catalogue/Category.h"

#include "catalogue/Slug.h"

namespace quorrel {
namespace {

constexpr std::string_view themeTag = "theme:";
constexpr std::string_view videoTag = "video:";
constexpr std::string_view customTag = "custom:";
constexpr std::string_view filesTag = "files:";

constexpr std::string_view screenshotsName = "Screenshots";
constexpr std::string_view musicName = "Music";
constexpr std::string_view soundsName = "Sounds";
constexpr std::string_view duplicatesName = "Duplicates";

// The prefix of a custom folder: its slug of at most 3 words, each piece capitalised.
std::string customPrefix(std::string_view name) {
    std::string slug = Slug::make(name, 3);
    std::string result;
    std::size_t start = 0;
    while (start <= slug.size()) {
        std::size_t dash = slug.find('-', start);
        if (dash == std::string::npos)
            dash = slug.size();
        std::string piece = slug.substr(start, dash - start);
        if (!piece.empty()) {
            if (piece[0] >= 'a' && piece[0] <= 'z')
                piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
            if (!result.empty())
                result += '-';
            result += piece;
        }
        start = dash + 1;
    }
    return result.empty() ? "Folder" : result;
}

// FNV-1a over the case index and then the payload text.
struct Hasher {
    std::uint64_t state = 14695981039346656037ull;
    void feed(std::string_view bytes) {
        for (unsigned char byte : bytes) {
            state ^= byte;
            state *= 1099511628211ull;
        }
    }
};

} // namespace

std::optional<Theme> Category::themeValue() const {
    if (const auto* value = std::get_if<0>(&m_payload))
        return *value;
    return std::nullopt;
}

std::optional<VideoType> Category::videoValue() const {
    if (const auto* value = std::get_if<1>(&m_payload))
        return *value;
    return std::nullopt;
}

std::optional<std::string> Category::customName() const {
    if (const auto* value = std::get_if<2>(&m_payload))
        return *value;
    return std::nullopt;
}

std::optional<FileGroup> Category::filesValue() const {
    if (const auto* value = std::get_if<3>(&m_payload))
        return *value;
    return std::nullopt;
}

std::string Category::folderName() const {
    switch (which()) {
    case Case::theme:
        return std::string(rawValue(std::get<0>(m_payload)));
    case Case::video:
        return std::string(rawValue(std::get<1>(m_payload)));
    case Case::custom:
        return std::get<2>(m_payload);
    case Case::files:
        return std::string(rawValue(std::get<3>(m_payload)));
    case Case::screenshots:
        return std::string(screenshotsName);
    case Case::music:
        return std::string(musicName);
    case Case::sounds:
        return std::string(soundsName);
    case Case::duplicates:
        return std::string(duplicatesName);
    }
    return {};
}

std::string Category::prefix() const {
    switch (which()) {
    case Case::theme:
        return std::string(quorrel::prefix(std::get<0>(m_payload)));
    case Case::video:
        return quorrel::prefix(std::get<1>(m_payload));
    case Case::custom:
        return customPrefix(std::get<2>(m_payload));
    case Case::files:
        return std::string(quorrel::prefix(std::get<3>(m_payload)));
    case Case::screenshots:
        return "Screenshot";
    case Case::music:
        return "Music";
    case Case::sounds:
        return "Sound";
    case Case::duplicates:
        return "Duplicate";
    }
    return {};
}

std::string Category::key() const {
    switch (which()) {
    case Case::theme:
        return std::string(themeTag) + folderName();
    case Case::video:
        return std::string(videoTag) + folderName();
    case Case::custom:
        return std::string(customTag) + folderName();
    case Case::files:
        return std::string(filesTag) + folderName();
    default:
        return folderName();
    }
}

std::optional<Category> Category::fromKey(std::string_view key) {
    if (key.starts_with(themeTag))
        if (auto theme = themeFromRawValue(key.substr(themeTag.size())))
            return Category::theme(*theme);
    if (key.starts_with(videoTag))
        if (auto type = videoTypeFromRawValue(key.substr(videoTag.size())))
            return Category::video(*type);
    if (key.starts_with(customTag))
        return Category::custom(std::string(key.substr(customTag.size())));
    if (key.starts_with(filesTag))
        if (auto group = fileGroupFromRawValue(key.substr(filesTag.size())))
            return Category::files(*group);
    if (key == screenshotsName)
        return Category::screenshots();
    if (key == musicName)
        return Category::music();
    if (key == soundsName)
        return Category::sounds();
    if (key == duplicatesName)
        return Category::duplicates();
    return std::nullopt;
}

Category Category::fromJson(const Json::Value& json) {
    std::string text = Json::string(json, "category");
    if (auto category = fromKey(text))
        return *category;
    throw DecodingError("unknown category " + text);
}

std::size_t Category::hash() const noexcept {
    Hasher hasher;
    char index = static_cast<char>(m_payload.index());
    hasher.feed(std::string_view(&index, 1));
    switch (which()) {
    case Case::theme:
        hasher.feed(rawValue(std::get<0>(m_payload)));
        break;
    case Case::video:
        hasher.feed(rawValue(std::get<1>(m_payload)));
        break;
    case Case::custom:
        hasher.feed(std::get<2>(m_payload));
        break;
    case Case::files:
        hasher.feed(rawValue(std::get<3>(m_payload)));
        break;
    default:
        break;
    }
    return static_cast<std::size_t>(hasher.state);
}

} // namespace quorrel
