#pragma once

#include <charconv>
#include <cstddef>
#include <string>

namespace quorrel::LogFormat {

// `value` with `digits` decimals and a decimal point, whatever the process's locale says
// ("%.1f" in the C locale).
inline std::string fixed(double value, int digits) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (result.ec != std::errc())
        return "?";
    return std::string(buffer, result.ptr);
}

// `text` padded with blanks to `width` bytes, on the right (left-aligned) or on the left.
inline std::string padded(std::string text, std::size_t width, bool leftAligned) {
    if (text.size() < width)
        text.insert(leftAligned ? text.end() : text.begin(), width - text.size(), ' ');
    return text;
}

} // namespace quorrel::LogFormat
