#pragma once

#include "catalogue/Json.h"

#include <functional>
#include <optional>
#include <string_view>

namespace quorrel {

// The two ways a sort can run. Stored (and written in logs and the run record) as "precise" or
// "quick"; equality and hashing go by that text.
enum class SortMode { precise, quick };

// "precise" or "quick".
std::string_view toString(SortMode mode);
// Exactly "precise" or "quick"; any other text (another letter case, empty) gives no value.
std::optional<SortMode> sortModeFromString(std::string_view text);

// In JSON a mode is its stored text.
Json::Value toJson(SortMode mode);
// Fails with DecodingError for anything but the string "precise" or "quick".
SortMode sortModeFromJson(const Json::Value& json, std::string_view what = "mode");

} // namespace quorrel

template <> struct std::hash<quorrel::SortMode> {
    std::size_t operator()(quorrel::SortMode mode) const noexcept {
        return std::hash<std::string_view>{}(quorrel::toString(mode));
    }
};
