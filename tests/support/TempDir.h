#pragma once

// A fresh temporary folder per test, removed with everything in it when the value goes.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace quorrel::fixtures {

// $TMPDIR when set, else /tmp.
inline std::filesystem::path tempBase() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

class TempDir {
public:
    // A new folder "quorrel-test-XXXXXX" inside `under` (another device's mount, say).
    explicit TempDir(const std::filesystem::path& under = tempBase()) {
        std::string pattern = (under / "quorrel-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed under " + under.string());
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace quorrel::fixtures
