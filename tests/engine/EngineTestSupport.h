#pragma once

// Shared by the engine's tests: a private home with the diagnostics log switched on, a clock the
// test moves by hand, and a gate that holds an analysis until the test lets it go.

#include "catalogue/Diag.h"
#include "engine/Pass1Watch.h"
#include "engine/SortEngine.h"
#include "support/MediaFixtures.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace quorrel::testing {

// HOME and the XDG folders inside a fresh temporary folder, and the log switched on there.
class PrivateHome {
public:
    PrivateHome() {
        std::filesystem::create_directories(m_dir / "home");
        setenv("HOME", (m_dir / "home").c_str(), 1);
        setenv("XDG_STATE_HOME", (m_dir / "state").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        unsetenv("QUORREL_LOG");
        Diag::detail::resetForTesting();
        Diag::setEnabled(true);
    }
    ~PrivateHome() { Diag::detail::resetForTesting(); }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    std::filesystem::path home() const { return m_dir / "home"; }
    std::filesystem::path operator/(const std::string& name) const { return m_dir / name; }

    // The messages logged so far, without their time columns.
    std::vector<std::string> logMessages() const {
        Diag::flush();
        std::istringstream in(fixtures::readBytes(Diag::url()));
        std::vector<std::string> messages;
        for (std::string line; std::getline(in, line);) {
            // "yyyy-MM-dd HH:mm:ss.SSS +1.2s message"
            std::size_t at = 0;
            for (int blanks = 0; blanks < 3 && at != std::string::npos; ++blanks)
                at = line.find(' ', at == 0 ? 0 : at + 1);
            messages.push_back(at == std::string::npos ? line : line.substr(at + 1));
        }
        return messages;
    }
    // The logged messages that start with `prefix`.
    std::vector<std::string> logged(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& message : logMessages())
            if (message.rfind(prefix, 0) == 0)
                found.push_back(message);
        return found;
    }

private:
    fixtures::TempDir m_dir;
};

// A steady clock that only moves when told to.
struct ManualClock {
    std::atomic<std::int64_t> milliseconds{1'000'000};
    Pass1Watch::TimePoint now() const {
        return Pass1Watch::TimePoint(std::chrono::milliseconds(milliseconds.load()));
    }
    void advance(double seconds) {
        milliseconds += static_cast<std::int64_t>(seconds * 1000.0 + 0.5);
    }
    Pass1Watch::Now function() {
        return [this] {
            return now();
        };
    }
};

// Holds every caller of `wait` until `open`. Shared by shared_ptr with analysis threads that
// may outlive the test's scope.
// Holds the watchdog's stall limit far above the everyday one while it lives. Pass 1 runs at the
// utility priority: on a machine busy with other work (a sanitizer build, parallel tests) a real
// step may take far longer than the everyday limit without being stuck.
class PatientWatchdog {
public:
    PatientWatchdog() { SortEngine::setStallLimit(300.0); }
    ~PatientWatchdog() { SortEngine::setStallLimit(SortEngine::defaultStallLimit); }
    PatientWatchdog(const PatientWatchdog&) = delete;
    PatientWatchdog& operator=(const PatientWatchdog&) = delete;
};

class Gate {
public:
    void wait() {
        std::unique_lock hold(m_lock);
        m_opened.wait(hold, [&] { return m_open; });
    }
    void open() {
        {
            std::lock_guard hold(m_lock);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

} // namespace quorrel::testing
