#pragma once

#include <charconv>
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

} // namespace quorrel::LogFormat
