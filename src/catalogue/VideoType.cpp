#include "catalogue/VideoType.h"

#include "catalogue/TitledCase.h"

#include <algorithm>

namespace quorrel {

std::string_view rawValue(VideoType type) {
    switch (type) {
    case VideoType::talkingHead:
        return "Talking head";
    case VideoType::voiceover:
        return "Voiceover";
    case VideoType::broll:
        return "B-roll";
    }
    return "B-roll";
}

std::string prefix(VideoType type) {
    std::string text(rawValue(type));
    std::replace(text.begin(), text.end(), ' ', '-');
    return text;
}

std::string_view definition(VideoType type) {
    switch (type) {
    case VideoType::talkingHead:
        return "the person or character who speaks is on screen and we see them talk (to the "
               "camera, to friends, a cartoon)";
    case VideoType::voiceover:
        return "a voice narrates over footage; we don't see who is speaking (hands, screens, "
               "places, someone from behind)";
    case VideoType::broll:
        return "footage with no one talking (scenery, hands, screens, action, music only)";
    }
    return {};
}

std::optional<VideoType> videoTypeFromRawValue(std::string_view text) {
    return detail::caseTitled(allVideoTypes, text);
}

void from_json(const Json::Value& json, VideoType& type) {
    type = detail::decodeTitled(json, allVideoTypes, "video type");
}

} // namespace quorrel
