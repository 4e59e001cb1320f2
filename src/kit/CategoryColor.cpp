#include "kit/CategoryColor.h"

namespace quorrel {
namespace {

constexpr ColorHexPair pink{0xF27BA6, 0xFF9EC0};
constexpr ColorHexPair tan{0xD18F78, 0xE8B4A0};
constexpr ColorHexPair yellow{0xEDC25A, 0xFFE29A};
constexpr ColorHexPair peach{0xF5A07A, 0xFFC3A6};
constexpr ColorHexPair mint{0x6FC9A8, 0xA8E6CF};
constexpr ColorHexPair blue{0x74B0E2, 0xA9D4F5};
constexpr ColorHexPair violet{0xA890F2, 0xC9B6FF};
constexpr ColorHexPair grey{0xAA9FBC, 0xCFC6DA};

ColorHexPair themeColor(Theme theme) {
    switch (theme) {
    case Theme::selfies:
        return pink;
    case Theme::outfits:
    case Theme::work:
        return tan;
    case Theme::food:
    case Theme::text:
        return yellow;
    case Theme::travel:
    case Theme::spaces:
        return peach;
    case Theme::nature:
        return mint;
    case Theme::sport:
        return blue;
    case Theme::hobby:
        return violet;
    case Theme::other:
        break;
    }
    return grey;
}

ColorHexPair videoColor(VideoType type) {
    switch (type) {
    case VideoType::talkingHead:
        return pink;
    case VideoType::voiceover:
        return violet;
    case VideoType::broll:
        break;
    }
    return blue;
}

ColorHexPair fileGroupColor(FileGroup group) {
    switch (group) {
    case FileGroup::documents:
        return blue;
    case FileGroup::spreadsheets:
        return mint;
    case FileGroup::slides:
        return peach;
    case FileGroup::archives:
        return yellow;
    case FileGroup::installers:
        return violet;
    case FileGroup::fonts:
        return tan;
    case FileGroup::design:
        return pink;
    case FileGroup::code:
    case FileGroup::other:
        break;
    }
    return grey;
}

} // namespace

const std::array<ColorHexPair, 8> customColorHexPairs = {
    pink, violet, peach, yellow, mint, blue, tan, grey,
};

std::size_t customColorIndex(std::string_view name) noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : name) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return customColorIndexOfHash(hash);
}

std::size_t customColorIndexOfHash(std::uint64_t hash) noexcept {
    // The hash read as a signed number: its magnitude is the value itself when the top bit is
    // clear and its two's complement otherwise (2^63 for the most negative value).
    const std::uint64_t magnitude = (hash >> 63) ? ~hash + 1 : hash;
    return static_cast<std::size_t>(magnitude % customColorHexPairs.size());
}

ColorHexPair colorHex(const Category& category) {
    switch (category.which()) {
    case Category::Case::theme:
        return themeColor(*category.themeValue());
    case Category::Case::video:
        return videoColor(*category.videoValue());
    case Category::Case::files:
        return fileGroupColor(*category.filesValue());
    case Category::Case::custom:
        return customColorHexPairs[customColorIndex(*category.customName())];
    case Category::Case::screenshots:
    case Category::Case::music:
    case Category::Case::sounds:
    case Category::Case::duplicates:
        break;
    }
    return grey;
}

} // namespace quorrel
