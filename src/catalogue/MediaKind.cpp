#include "catalogue/MediaKind.h"

namespace quorrel {

std::string_view rawValue(MediaKind kind) {
    switch (kind) {
    case MediaKind::photo:
        return "photo";
    case MediaKind::video:
        return "video";
    case MediaKind::audio:
        return "audio";
    case MediaKind::document:
        return "document";
    }
    return "document";
}

std::optional<MediaKind> mediaKindFromRawValue(std::string_view text) {
    for (MediaKind kind :
         {MediaKind::photo, MediaKind::video, MediaKind::audio, MediaKind::document})
        if (text == rawValue(kind))
            return kind;
    return std::nullopt;
}

void from_json(const Json::Value& json, MediaKind& kind) {
    std::string text = Json::string(json, "kind");
    auto parsed = mediaKindFromRawValue(text);
    if (!parsed)
        throw DecodingError("The media kind \"" + text + "\" is unknown.");
    kind = *parsed;
}

} // namespace quorrel
