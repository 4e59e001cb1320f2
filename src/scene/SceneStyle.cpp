/*
 * Turns scene styles into stored text and picker titles, and reads stored text back by comparing
 * it with `rawValue` of each style, so that writing and reading share one spelling.
 */
#include "scene/SceneStyle.h"

namespace quorrel {

std::string_view rawValue(SceneStyle style) {
    return style == SceneStyle::bubble ? "bubble" : "closeUp";
}

std::optional<SceneStyle> sceneStyleFromRawValue(std::string_view text) {
    for (SceneStyle style : allSceneStyles)
        if (rawValue(style) == text)
            return style;
    return std::nullopt;
}

std::string_view title(SceneStyle style) {
    return style == SceneStyle::bubble ? "Central bubble" : "Close-up";
}

SceneStyle sceneStyleOrDefault(std::string_view text) {
    return sceneStyleFromRawValue(text).value_or(SceneStyle::bubble);
}

} // namespace quorrel
