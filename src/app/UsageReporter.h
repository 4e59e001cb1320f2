#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorrel {

// Tells the product's web service about a first launch and every finished sort: a small JSON
// object with the event, an anonymous machine identifier and the version, posted in the
// background on one worker thread. Nothing waits for an answer and every failure is silent.
// With an empty base address nothing is posted (the body is still built). Posts still queued or
// in flight when the reporter is destroyed are abandoned: the destructor stops the transfer and
// joins the worker. `report` may be called from any thread.
class UsageReporter {
public:
    struct Settings {
        // "https://host/base"; empty posts nothing. Set at build time.
        std::string baseURL;
        // The application's version; empty leaves "app_version" out.
        std::string appVersion;
        // The platform identifier's file.
        std::filesystem::path machineIdFile = "/etc/machine-id";
        // The identifier used when that file is missing or empty: a random one kept in the
        // settings. Called on the reporting thread.
        std::function<std::string()> fallbackId;
        // Tests only: plain http to 127.0.0.1.
        bool allowLoopbackHttp = false;
    };

    // The 8-character prefix salted into the identifier.
    static constexpr const char* idPrefix = "qrl-hw1:";
    // A post fails when its connection is silent for this long.
    static constexpr std::chrono::milliseconds idleTimeout{20'000};

    explicit UsageReporter(Settings settings);
    ~UsageReporter();
    UsageReporter(const UsageReporter&) = delete;
    UsageReporter& operator=(const UsageReporter&) = delete;

    // Builds the body and queues its post to "api/event"; returns at once.
    void report(const std::string& event, std::optional<std::int64_t> files = std::nullopt,
                std::optional<std::int64_t> photos = std::nullopt,
                std::optional<std::int64_t> videos = std::nullopt);
    // The body `report` posts, as JSON text.
    std::string body(const std::string& event, std::optional<std::int64_t> files,
                     std::optional<std::int64_t> photos, std::optional<std::int64_t> videos) const;
    // 64 lower-case hex digits: SHA-256 of the prefix and the platform identifier.
    std::string machineID() const;
    // The address of a path below the base address; empty without a base address.
    std::string address(const std::string& path) const;

    // Tests: waits until every queued post has been sent or has failed.
    void waitForIdle();

private:
    void work(std::stop_token stop);
    void post(const std::string& url, const std::string& body, std::stop_token stop) const;

    const Settings m_settings;
    std::mutex m_queueLock; // guards m_queue, m_busy
    std::condition_variable_any m_changed;
    std::deque<std::string> m_queue;
    bool m_busy = false;
    std::jthread m_worker;
};

} // namespace quorrel
