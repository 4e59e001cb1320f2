#pragma once

#include "catalogue/Json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorrel {

// The kinds of video. The title is the text form and the output folder name; a type compares
// and hashes by its title. Constant tables: callable from any thread.
enum class VideoType : std::uint8_t {
    talkingHead,
    voiceover,
    broll,
};

inline constexpr std::array<VideoType, 3> allVideoTypes = {
    VideoType::talkingHead,
    VideoType::voiceover,
    VideoType::broll,
};

// The title: "Talking head".
std::string_view rawValue(VideoType type);
// The title with every blank replaced by "-": "Talking-head".
std::string prefix(VideoType type);
// The one-line definition given to the models.
std::string_view definition(VideoType type);
// The type whose title is exactly `text`, no value otherwise.
std::optional<VideoType> videoTypeFromRawValue(std::string_view text);

// Stored as the title; an unknown title fails with a DecodingError.
template <class BasicJson> void to_json(BasicJson& json, VideoType type) {
    json = std::string(rawValue(type));
}
void from_json(const Json::Value& json, VideoType& type);

} // namespace quorrel

template <> struct std::hash<quorrel::VideoType> {
    std::size_t operator()(quorrel::VideoType type) const noexcept {
        return std::hash<std::string_view>{}(quorrel::rawValue(type));
    }
};
