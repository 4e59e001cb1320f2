#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quorrel {

// A moment in time. Records store it with whole seconds; in memory it keeps the clock's precision.
using Date = std::chrono::system_clock::time_point;

namespace Dates {

// ISO-8601 internet date-time in UTC with whole seconds: 2024-01-02T03:04:05Z.
std::string iso8601(Date date);
// Parses exactly the form `iso8601` writes; anything else, and a moment outside what a Date can
// hold (years before 1678 or after 2261), gives no value.
std::optional<Date> parseIso8601(std::string_view text);

// Formats a moment in the process's local time zone with a small strftime-like pattern:
// yyyy MM dd HH mm ss SSS are replaced, every other character is copied.
std::string formatLocal(Date date, std::string_view pattern);

// Reads "yyyy:MM:dd HH:mm:ss" strictly as local time; out-of-range fields, trailing text, the
// all-zero placeholder and a moment outside what a Date can hold give no value.
std::optional<Date> parseExifLocal(std::string_view text);

} // namespace Dates
} // namespace quorrel
