#include "analysis/FileDownloader.h"

#include "analysis/ModelStoreError.h"
#include "platform/Error.h"
#include "platform/files/FileSystem.h"
#include "platform/system/HttpClient.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace quorrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t chunkSize = 4 * 1024 * 1024;
constexpr auto reportInterval = std::chrono::milliseconds(100);

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

void writeAll(int fd, const char* data, std::size_t size, const fs::path& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemError(errno, "write", path);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

void DownloadSettings::sleepUnlessStopped(std::chrono::nanoseconds pause, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    woken.wait_for(lock, stop, pause, [] { return false; });
    if (stop.stop_requested())
        throw Cancelled();
}

FileDownloader::FileDownloader(ModelFile file, fs::path part,
                               std::function<void(std::int64_t)> onProgress,
                               const DownloadSettings& settings)
    : m_file(std::move(file)), m_part(std::move(part)), m_onProgress(std::move(onProgress)),
      m_settings(settings) {}

void FileDownloader::run(std::stop_token stop) {
    // Resume: hash what the partial file already holds.
    std::optional<std::int64_t> rangeFrom;
    {
        Descriptor existing;
        existing.fd = ::open(m_part.c_str(), O_RDONLY | O_CLOEXEC);
        if (existing.fd < 0 && errno != ENOENT)
            throw FileSystemError(errno, "read", m_part);
        if (existing.fd >= 0) {
            std::vector<char> buffer(chunkSize);
            for (;;) {
                const ssize_t got = ::read(existing.fd, buffer.data(), buffer.size());
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    throw FileSystemError(errno, "read", m_part);
                }
                if (got == 0)
                    break;
                m_hasher.update(buffer.data(), static_cast<std::size_t>(got));
                m_received += got;
            }
            const int fd = existing.fd;
            existing.fd = -1;
            if (::close(fd) != 0)
                throw FileSystemError(errno, "close", m_part);
            if (m_received > 0 && m_received < m_file.size) {
                rangeFrom = m_received;
            } else if (m_received >= m_file.size) {
                // As long as the whole file, or longer: it cannot be resumed.
                (void)::unlink(m_part.c_str());
                m_received = 0;
                m_hasher = Sha256();
            }
        }
    }

    Descriptor handle;
    handle.fd = ::open(m_part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (handle.fd < 0)
        throw FileSystemError(errno, "open", m_part);
    if (::lseek(handle.fd, 0, SEEK_END) < 0)
        throw FileSystemError(errno, "seek in", m_part);
    m_handle = handle.fd;

    HttpGet request;
    request.url = m_file.url;
    request.rangeFrom = rangeFrom;
    request.idleTimeout = m_settings.idleTimeout;
    request.allowLoopbackHttp = m_settings.allowLoopbackHttp;
    request.onResponse = [this](long status) {
        response(status);
    };
    request.onBody = [this](std::span<const char> bytes) {
        data(bytes);
    };
    try {
        HttpClient::get(request, stop);
    } catch (...) {
        m_handle = -1;
        throw;
    }

    m_handle = -1;
    const int fd = handle.fd;
    handle.fd = -1;
    (void)::close(fd);

    const std::string digest = m_hasher.finishHex();
    report(true);
    if (digest != m_file.sha256)
        throw ModelStoreError::checksumMismatch(m_file.path);
}

void FileDownloader::response(long status) {
    if (status == 206)
        return;
    if (status == 200) {
        // The whole file, whatever was asked for: start the partial file over.
        if (m_received > 0) {
            (void)::ftruncate(m_handle, 0);
            if (::lseek(m_handle, 0, SEEK_SET) < 0)
                throw FileSystemError(errno, "seek in", m_part);
            m_hasher = Sha256();
            m_received = 0;
        }
        return;
    }
    throw ModelStoreError::http(status, m_file.path);
}

void FileDownloader::data(std::span<const char> bytes) {
    // A reply that runs past the manifest's size cannot be the file; stop before it fills the
    // disk.
    if (m_received > m_file.size || static_cast<std::uint64_t>(bytes.size()) >
                                        static_cast<std::uint64_t>(m_file.size - m_received))
        throw ModelStoreError::checksumMismatch(m_file.path);
    writeAll(m_handle, bytes.data(), bytes.size(), m_part);
    m_hasher.update(bytes.data(), bytes.size());
    m_received += static_cast<std::int64_t>(bytes.size());
    report(false);
}

void FileDownloader::report(bool always) {
    const auto now = Clock::now();
    if (!always && m_lastReport && now - *m_lastReport <= reportInterval)
        return;
    m_lastReport = now;
    if (m_onProgress)
        m_onProgress(m_received);
}

} // namespace quorrel
