#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quorrel {

// The two geometries of the sort scene: the blob in the middle with card columns on both sides,
// or the blob in a left-hand column with the cards to its right. Stored by its text form in the
// "animationStyle" setting.
enum class SceneStyle { bubble, closeUp };

inline constexpr std::array<SceneStyle, 2> allSceneStyles = {SceneStyle::bubble,
                                                             SceneStyle::closeUp};

// "bubble" or "closeUp".
std::string_view rawValue(SceneStyle style);
// Exactly "bubble" or "closeUp"; no value for any other text.
std::optional<SceneStyle> sceneStyleFromRawValue(std::string_view text);
// The style's name in every picker: "Central bubble", "Close-up".
std::string_view title(SceneStyle style);
// The stored setting read back: an unknown text gives the default, `bubble`.
SceneStyle sceneStyleOrDefault(std::string_view text);

} // namespace quorrel
