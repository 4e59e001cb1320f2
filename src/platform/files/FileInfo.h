#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorrel {

// What statx(2) says about one file: its type, size, file number and dates. The creation date
// is present only where the file system records one (ext4, btrfs, XFS, tmpfs do; others not).
struct FileInfo {
    enum class Type { regular, directory, symlink, other };

    Type type = Type::other;
    std::int64_t size = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0; // the st_dev of stat(2)
    std::optional<std::chrono::system_clock::time_point> created;
    std::optional<std::chrono::system_clock::time_point> modified;

    // No value when the place cannot be examined (missing, no permission, a dangling link when
    // `followLinks`). Without `followLinks` a final symbolic link is described itself.
    static std::optional<FileInfo> of(const std::filesystem::path& path, bool followLinks);
    static std::optional<FileInfo> of(int fd);
};

// A regular file open for reading. Opening never blocks and never reads anything that is not
// a regular file: FIFOs, sockets and device nodes are refused before they are opened, and the
// opened descriptor is checked to be the same regular file. A final symbolic link is followed,
// so size and dates are those of the file that is read. Closed on destruction.
class RegularFile {
public:
    static std::optional<RegularFile> open(const std::filesystem::path& path);

    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    int fd() const { return m_fd; }
    // The attributes of the opened file.
    const FileInfo& info() const { return m_info; }

    // Reads up to `count` bytes at `offset`, fewer only at the end of the file. No value when a
    // read fails.
    std::optional<std::size_t> readAt(void* buffer, std::size_t count, std::int64_t offset) const;

    // A path that opens this very file again (under /proc/self/fd), for libraries that only
    // take a path; the file's own path when /proc is not mounted.
    std::string reopenPath() const;

private:
    RegularFile(int fd, FileInfo info, std::filesystem::path path)
        : m_fd(fd), m_info(std::move(info)), m_path(std::move(path)) {}

    int m_fd = -1;
    FileInfo m_info;
    std::filesystem::path m_path;
};

} // namespace quorrel
