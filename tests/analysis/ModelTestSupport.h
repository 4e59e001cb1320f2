#pragma once

#include "analysis/ModelManifest.h"
#include "analysis/ModelStore.h"
#include "platform/system/Digest.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace quorrel::test {

using TempFolder = fixtures::TempDir;
using fixtures::readBytes;
using fixtures::writeBytes;

// Deterministic bytes that differ at every offset modulo 251.
inline std::string patternBytes(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed * 13) % 251);
    return bytes;
}

inline ModelFile fileFor(std::string path, const std::string& body, std::string url) {
    return ModelFile{std::move(path), std::move(url), Sha256::hexOf(body),
                     static_cast<std::int64_t>(body.size())};
}

// Records the pauses between attempts instead of sleeping.
struct RecordedWaits {
    std::mutex mutex;
    std::vector<std::chrono::nanoseconds> waits;

    DownloadSettings settings(std::chrono::milliseconds idle = std::chrono::milliseconds(10'000)) {
        DownloadSettings s;
        s.allowLoopbackHttp = true;
        s.idleTimeout = idle;
        s.wait = [this](std::chrono::nanoseconds pause, std::stop_token) {
            std::lock_guard lock(mutex);
            waits.push_back(pause);
        };
        return s;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return waits.size();
    }
};

} // namespace quorrel::test
