#include "catalogue/SortMode.h"

#include <string>

namespace quorrel {

std::string_view toString(SortMode mode) {
    switch (mode) {
    case SortMode::precise:
        return "precise";
    case SortMode::quick:
        return "quick";
    }
    return "quick";
}

std::optional<SortMode> sortModeFromString(std::string_view text) {
    for (SortMode mode : {SortMode::precise, SortMode::quick})
        if (text == toString(mode))
            return mode;
    return std::nullopt;
}

Json::Value toJson(SortMode mode) {
    return std::string(toString(mode));
}

SortMode sortModeFromJson(const Json::Value& json, std::string_view what) {
    auto text = Json::string(json, what);
    if (auto mode = sortModeFromString(text))
        return *mode;
    throw DecodingError("The value of \"" + std::string(what) +
                        "\" is not \"precise\" or \"quick\".");
}

} // namespace quorrel
