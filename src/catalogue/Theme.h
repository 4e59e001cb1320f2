#pragma once

#include "catalogue/Json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorrel {

// The photo themes. A theme's title is its text form and its output folder name; it compares
// and hashes by that title. Tables are constant, so every function may be called from any thread.
enum class Theme : std::uint8_t {
    selfies,
    outfits,
    food,
    travel,
    nature,
    spaces,
    sport,
    hobby,
    work,
    text,
    other,
};

// The 11 themes in their fixed order.
inline constexpr std::array<Theme, 11> allThemes = {
    Theme::selfies, Theme::outfits, Theme::food, Theme::travel, Theme::nature, Theme::spaces,
    Theme::sport,   Theme::hobby,   Theme::work, Theme::text,   Theme::other,
};

// The title: "Food & cafés".
std::string_view rawValue(Theme theme);
// The singular prefix of new file names: "Food".
std::string_view prefix(Theme theme);
// The one-line definition given to the models.
std::string_view definition(Theme theme);
// The CLIP prompt texts of the theme, in order (also the keys of the shipped theme embeddings).
std::span<const std::string_view> clipPrompts(Theme theme);
// The theme whose title is exactly `text`, no value otherwise.
std::optional<Theme> themeFromRawValue(std::string_view text);

// Stored as the title; an unknown title fails with a DecodingError.
template <class BasicJson> void to_json(BasicJson& json, Theme theme) {
    json = std::string(rawValue(theme));
}
void from_json(const Json::Value& json, Theme& theme);

} // namespace quorrel

template <> struct std::hash<quorrel::Theme> {
    std::size_t operator()(quorrel::Theme theme) const noexcept {
        return std::hash<std::string_view>{}(quorrel::rawValue(theme));
    }
};
