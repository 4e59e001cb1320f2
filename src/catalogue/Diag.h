#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorrel {

struct MachineInfo;

// The diagnostics log: one-line messages from every subsystem, written to
// "$XDG_STATE_HOME/Quorrel/quorrel.log" (default "~/.local/state/Quorrel"), rotated to
// "quorrel.1.log" before a line would take it past `maxBytes`, and echoed to standard error
// when the environment holds QUORREL_LOG=1.
//
// Every function may be called from any thread and none fails. `log` formats on the caller's
// thread and hands the file write to one serial writer thread, so lines reach the file in the
// order of their `log` calls. The writer and the values set on first use live until the
// process ends (threads may still log while it exits).
namespace Diag {

inline constexpr std::int64_t maxBytes = 1'000'000;

// False at launch; the application switches it on during start-up. When false nothing is
// written to the file.
bool enabled();
void setEnabled(bool enabled);

// Set on first use from QUORREL_LOG (exactly "1" gives true).
bool echo();
void setEcho(bool echo);

// Set on first use from XDG_STATE_HOME (an absolute path) or the home folder.
std::filesystem::path directory();
std::filesystem::path url();
std::filesystem::path previousURL();

// Writes "<local time> +<seconds since the first line>s <message>\n". Never blocks on the file.
void log(std::string_view message);

// Waits until every line queued so far has been written.
void flush();

// "Quorrel diagnostics · <time>\n", the machine description, "\n\n", then the previous and the
// current log file (files that are missing or not UTF-8 left out), or "(no log yet)\n".
std::string report();

// Three lines: app and hardware model, processor and memory, graphics, system and power.
std::string machine();

// "<version> (<build number>)", each "?" when the build did not say.
std::string version();

// "cancelled" for Cancelled; otherwise the error's type name without namespaces, its domain and
// its numeric code: "system_error generic 2" for a std::system_error (its category's name and
// value), our own Error's `diagnosticCode()` ("FileSystemError errno 28", "NetworkError curl
// 28"), "DecodingError quorrel 0" for every other error.
std::string describe(const std::exception& error);

namespace detail {

// The seconds column: "%.1f" with a decimal point whatever the C locale says.
std::string elapsedText(double seconds);
// The machine description of the given facts.
std::string machineText(const MachineInfo& info);
// Tests only: waits for the writer, switches the log off and forgets the values set on first
// use, so that the next call reads the environment again and restarts the clock.
void resetForTesting();

} // namespace detail
} // namespace Diag
} // namespace quorrel
