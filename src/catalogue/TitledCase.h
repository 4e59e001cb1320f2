#pragma once

#include "catalogue/Json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorrel::detail {

// Shared by the enumerations whose text form is their title (`rawValue`).

// The case whose title is exactly `text`.
template <class E, std::size_t N>
std::optional<E> caseTitled(const std::array<E, N>& cases, std::string_view text) {
    for (E value : cases)
        if (rawValue(value) == text)
            return value;
    return std::nullopt;
}

// Reads a stored title; fails with a DecodingError "unknown <what> <text>".
template <class E, std::size_t N>
E decodeTitled(const Json::Value& json, const std::array<E, N>& cases, std::string_view what) {
    std::string text = Json::string(json, what);
    if (auto value = caseTitled(cases, text))
        return *value;
    throw DecodingError("unknown " + std::string(what) + " " + text);
}

} // namespace quorrel::detail
