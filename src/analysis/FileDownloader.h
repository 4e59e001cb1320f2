#pragma once

#include "analysis/ModelManifest.h"
#include "platform/system/Digest.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

namespace quorrel {

// How downloads talk to the network and pace their retries. The defaults are the product's;
// tests shorten the idle limit, skip the pauses and allow a loopback http server.
struct DownloadSettings {
    // A transfer with nothing received for this long fails (and is retried).
    std::chrono::milliseconds idleTimeout{60'000};
    // The pause before retrying an attempt that failed other than by a checksum mismatch.
    std::chrono::nanoseconds retryWait{2'000'000'000};
    // Sleeps for the pause; throws Cancelled as soon as the token asks. Tests replace it.
    std::function<void(std::chrono::nanoseconds, std::stop_token)> wait = sleepUnlessStopped;
    // Tests only: plain http to 127.0.0.1 (never taken from the manifest).
    bool allowLoopbackHttp = false;
    // Where the files come from instead of the manifest's addresses (ModelMirror); empty for
    // the manifest's own.
    std::string mirror;

    static void sleepUnlessStopped(std::chrono::nanoseconds pause, std::stop_token stop);
};

// One attempt at fetching one manifest file into its partial file `part` (the destination
// with ".part" appended). A partial file already there is resumed: its bytes are hashed first
// and the request asks only for the rest; a 206 reply appends, a 200 reply starts the file
// over. Every byte is hashed as it is written, so the finished file is never read again.
// Progress (the bytes in the partial file) is told at most every 100 ms, and once more at the
// end. Runs on the calling thread; one downloader serves one attempt.
class FileDownloader {
public:
    FileDownloader(ModelFile file, std::filesystem::path part,
                   std::function<void(std::int64_t)> onProgress, const DownloadSettings& settings);

    // Leaves the verified bytes in `part`. Fails with ModelStoreError::http for a status other
    // than 200 or 206, ModelStoreError::checksumMismatch when the bytes do not hash to the
    // manifest's digest or the reply runs past the manifest's size (the transfer is stopped at
    // once), FileSystemError when the partial file cannot be read or written, NetworkError for
    // a failed transfer, and Cancelled.
    void run(std::stop_token stop);

private:
    void response(long status);
    void data(std::span<const char> bytes);
    void report(bool always);

    ModelFile m_file;
    std::filesystem::path m_part;
    int m_handle = -1;
    Sha256 m_hasher;
    std::int64_t m_received = 0;
    std::function<void(std::int64_t)> m_onProgress;
    std::optional<std::chrono::steady_clock::time_point> m_lastReport;
    const DownloadSettings& m_settings;
};

} // namespace quorrel
