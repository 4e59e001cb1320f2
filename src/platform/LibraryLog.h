#pragma once

#include <atomic>
#include <string_view>

namespace quorrel::LibraryLog {

// Where the platform wrappers send what the libraries under them have to say (GLib and libvips
// warnings, FFmpeg's messages, Tesseract's notes) and their own one-line notes about a file
// they refused, instead of standard error. The diagnostics log installs itself here when it is
// linked in; until a sink is set, messages are dropped. The sink must accept calls from any
// thread, at any time, and must not call back into a library.
using Sink = void (*)(std::string_view message);

namespace detail {
inline std::atomic<Sink> sink{nullptr};
} // namespace detail

inline void setSink(Sink sink) {
    detail::sink.store(sink, std::memory_order_release);
}

inline void write(std::string_view message) {
    if (Sink sink = detail::sink.load(std::memory_order_acquire))
        sink(message);
}

} // namespace quorrel::LibraryLog
