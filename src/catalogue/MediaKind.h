#pragma once

#include "catalogue/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorrel {

// What a scanned file is. The text form is the case name and the stored form; a kind compares
// by case and hashes by its text.
enum class MediaKind : std::uint8_t { photo, video, audio, document };

// "photo", "video", "audio" or "document".
std::string_view rawValue(MediaKind kind);
// The kind whose text matches exactly (case-sensitive); no value for any other text.
std::optional<MediaKind> mediaKindFromRawValue(std::string_view text);

// Stored as the text; an unknown text fails with a DecodingError.
template <class BasicJson> void to_json(BasicJson& json, MediaKind kind) {
    json = std::string(rawValue(kind));
}
void from_json(const Json::Value& json, MediaKind& kind);

} // namespace quorrel

template <> struct std::hash<quorrel::MediaKind> {
    std::size_t operator()(quorrel::MediaKind kind) const noexcept {
        return std::hash<std::string_view>{}(quorrel::rawValue(kind));
    }
};
