#pragma once

#include "catalogue/Category.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorrel {

// A category's two colours as 24-bit RGB values (red in bits 16-23, green 8-15, blue 0-7): the
// strong one marks and outlines the category, the light one fills behind it (a folder's back
// panel is strong, its front panel light).
struct ColorHexPair {
    std::uint32_t strong = 0;
    std::uint32_t light = 0;

    bool operator==(const ColorHexPair&) const = default;
};

// The eight pairs custom folders choose from, by index.
extern const std::array<ColorHexPair, 8> customColorHexPairs;

// The colour pair of a category. A theme, video type or file group has its own row; a custom
// folder takes one of the eight custom pairs from a hash of its name (stable for the life of the
// process and from one launch to the next); screenshots, music, sounds and duplicates are grey.
// Pure: callable from any thread.
ColorHexPair colorHex(const Category& category);

// The index into `customColorHexPairs` for a custom folder's name: the magnitude of the name's
// 64-bit FNV-1a hash read as a signed number, modulo 8. The magnitude is taken in unsigned
// arithmetic, so it is defined for the most negative value too.
std::size_t customColorIndex(std::string_view name) noexcept;
// The same from a hash already taken: |hash as int64| mod 8.
std::size_t customColorIndexOfHash(std::uint64_t hash) noexcept;

} // namespace quorrel
