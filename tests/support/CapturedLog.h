#pragma once

// The lines the platform wrappers send to the library log while a value of CapturedLog lives;
// lines may come from any thread (a library's own reader, say).

#include "platform/LibraryLog.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel::fixtures {

class CapturedLog {
public:
    CapturedLog() {
        std::lock_guard guard(lock);
        lines.clear();
        LibraryLog::setSink(&sink);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    ~CapturedLog() { LibraryLog::setSink(nullptr); }

    // How many lines hold `text`.
    std::size_t count(std::string_view text) const {
        std::lock_guard guard(lock);
        std::size_t found = 0;
        for (const std::string& line : lines)
            found += line.find(text) != std::string::npos;
        return found;
    }

    // Waits until a line starts with `prefix` and holds `text`; false if none came (the wait
    // only bounds a failure).
    bool waitFor(std::string_view prefix, std::string_view text) const {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(30), [&] {
            for (const std::string& line : lines)
                if (line.starts_with(prefix) && line.find(text) != std::string::npos)
                    return true;
            return false;
        });
    }

private:
    static void sink(std::string_view message) {
        {
            std::lock_guard guard(lock);
            lines.emplace_back(message);
        }
        arrived.notify_all();
    }

    static inline std::mutex lock;
    static inline std::condition_variable arrived;
    static inline std::vector<std::string> lines;
};

} // namespace quorrel::fixtures
