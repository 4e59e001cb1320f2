#pragma once

#include <chrono>
#include <string>

namespace quorrel {

// Moments written for people, in the user's locale and local time zone (ICU). Thread-safe.
namespace DateText {

// An abbreviated date and a short time, for example "Jun 1, 2024, 6:30 PM" in American English.
std::string abbreviated(std::chrono::system_clock::time_point moment);

} // namespace DateText
} // namespace quorrel
