#pragma once

#include "catalogue/FileGroup.h"
#include "catalogue/Json.h"
#include "catalogue/Theme.h"
#include "catalogue/VideoType.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorrel {

// The output folder a sorted file lands in: a photo theme, a video type, a user-named custom
// folder, a group of other files, or one of four fixed folders. A value type; equal when the
// case and the payload are equal (custom names compared exactly). Stored in records as one
// text, `key()`. A custom name is kept exactly as given: whoever makes it a path component
// must check it.
class Category {
public:
    // The cases in their fixed order; the index takes part in the hash.
    enum class Case : std::uint8_t {
        theme,
        video,
        custom,
        files,
        screenshots,
        music,
        sounds,
        duplicates,
    };

    static Category theme(Theme theme) { return Category(Payload(std::in_place_index<0>, theme)); }
    static Category video(VideoType type) {
        return Category(Payload(std::in_place_index<1>, type));
    }
    static Category custom(std::string name) {
        return Category(Payload(std::in_place_index<2>, std::move(name)));
    }
    static Category files(FileGroup group) {
        return Category(Payload(std::in_place_index<3>, group));
    }
    static Category screenshots() { return Category(Payload(std::in_place_index<4>)); }
    static Category music() { return Category(Payload(std::in_place_index<5>)); }
    static Category sounds() { return Category(Payload(std::in_place_index<6>)); }
    static Category duplicates() { return Category(Payload(std::in_place_index<7>)); }

    Case which() const { return static_cast<Case>(m_payload.index()); }
    // The payload of the matching case; no value for the other cases.
    std::optional<Theme> themeValue() const;
    std::optional<VideoType> videoValue() const;
    std::optional<std::string> customName() const;
    std::optional<FileGroup> filesValue() const;

    // The display title and folder name ("Food & cafés", "Talking head", the custom name).
    std::string folderName() const;
    // The display text: the folder name.
    std::string description() const { return folderName(); }
    // The singular prefix of new file names; a custom folder's is made from its name's words
    // ("Beach trips 2024" gives "Beach-Trips-2024"), "Folder" when it has none.
    std::string prefix() const;
    // The stored text: "theme:" + title, "video:" + title, "custom:" + name, "files:" + title,
    // or the fixed folder's name.
    std::string key() const;
    // Reads a stored text; no value when it names no category.
    static std::optional<Category> fromKey(std::string_view key);

    // JSON: the key as one text. Reading fails with a DecodingError "unknown category " + text.
    static Category fromJson(const Json::Value& json);
    Json::Value toJson() const { return key(); }

    std::size_t hash() const noexcept;

    bool operator==(const Category&) const = default;

private:
    struct Fixed {
        bool operator==(const Fixed&) const = default;
    };
    // The alternatives in the order of `Case`.
    using Payload =
        std::variant<Theme, VideoType, std::string, FileGroup, Fixed, Fixed, Fixed, Fixed>;

    explicit Category(Payload payload) : m_payload(std::move(payload)) {}

    Payload m_payload;
};

} // namespace quorrel

template <> struct std::hash<quorrel::Category> {
    std::size_t operator()(const quorrel::Category& category) const noexcept {
        return category.hash();
    }
};

// So that `json.get<Category>()` and `json = category` work for both JSON flavours.
template <> struct nlohmann::adl_serializer<quorrel::Category> {
    static quorrel::Category from_json(const quorrel::Json::Value& json) {
        return quorrel::Category::fromJson(json);
    }
    template <class BasicJson> static void to_json(BasicJson& json, const quorrel::Category& c) {
        json = c.key();
    }
};
