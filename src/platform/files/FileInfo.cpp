/*
 * Describes files through statx and opens regular files for reading. Both FileInfo::of overloads
 * end in fromStatx, and RegularFile::open uses one on the path and then the other on the
 * descriptor, to tie what it opened to what it examined. The RegularFile then owns the descriptor,
 * hands it on by move and reads by position.
 */
#include "platform/files/FileInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quorrel {
namespace {

// The nanoseconds count forward from tv_sec even before 1970: -1 s with 500000000 ns is half a
// second before the epoch.
std::chrono::system_clock::time_point toTime(const struct statx_timestamp& t) {
    using namespace std::chrono;
    return system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec)));
}

std::optional<FileInfo> fromStatx(int dirfd, const char* path, int flags) {
    struct statx sx {};
    unsigned int mask = STATX_TYPE | STATX_SIZE | STATX_INO | STATX_MTIME | STATX_BTIME;
    if (::statx(dirfd, path, flags | AT_STATX_SYNC_AS_STAT, mask, &sx) != 0)
        return std::nullopt;
    FileInfo info;
    // statx reports in stx_mask which fields it filled in. A field it left out keeps its default,
    // so a missing date stays empty instead of turning into 1970.
    if (sx.stx_mask & STATX_TYPE) {
        switch (sx.stx_mode & S_IFMT) {
        case S_IFREG:
            info.type = FileInfo::Type::regular;
            break;
        case S_IFDIR:
            info.type = FileInfo::Type::directory;
            break;
        case S_IFLNK:
            info.type = FileInfo::Type::symlink;
            break;
        default:
            info.type = FileInfo::Type::other;
        }
    }
    if (sx.stx_mask & STATX_SIZE)
        info.size = static_cast<std::int64_t>(sx.stx_size);
    if (sx.stx_mask & STATX_INO)
        info.inode = sx.stx_ino;
    info.device = makedev(sx.stx_dev_major, sx.stx_dev_minor); // as stat(2) gives st_dev
    if (sx.stx_mask & STATX_MTIME)
        info.modified = toTime(sx.stx_mtime);
    if (sx.stx_mask & STATX_BTIME)
        info.created = toTime(sx.stx_btime);
    return info;
}

} // namespace

std::optional<FileInfo> FileInfo::of(const std::filesystem::path& path, bool followLinks) {
    if (path.empty())
        return std::nullopt;
    return fromStatx(AT_FDCWD, path.c_str(), followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
}

std::optional<FileInfo> FileInfo::of(int fd) {
    // AT_EMPTY_PATH with an empty path makes statx describe fd itself, whatever has happened to
    // the file's name.
    return fromStatx(fd, "", AT_EMPTY_PATH);
}

std::optional<RegularFile> RegularFile::open(const std::filesystem::path& path) {
    // Look before opening: opening a device node or a FIFO can block or have side effects.
    auto before = FileInfo::of(path, true);
    if (!before || before->type != FileInfo::Type::regular)
        return std::nullopt;
    int fd;
    do {
        // O_NONBLOCK keeps the open from hanging if a FIFO took the file's place after the first
        // look; O_NOCTTY keeps a terminal from becoming the controlling one.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;
    // The file may have been replaced in between: keep only the regular file we looked at.
    auto info = FileInfo::of(fd);
    // Inode numbers are unique only within one device, so both numbers are compared.
    if (!info || info->type != FileInfo::Type::regular || info->inode != before->inode ||
        info->device != before->device) {
        ::close(fd);
        return std::nullopt;
    }
    return RegularFile(fd, std::move(*info), path);
}

RegularFile::~RegularFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(other.m_fd), m_info(std::move(other.m_info)), m_path(std::move(other.m_path)) {
    // With -1 the destructor of the moved-from object does not close the descriptor that now
    // belongs here.
    other.m_fd = -1;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_info = std::move(other.m_info);
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

std::optional<std::size_t> RegularFile::readAt(void* buffer, std::size_t count,
                                               std::int64_t offset) const {
    if (offset < 0)
        return std::nullopt;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's own position alone, so calls do not disturb each other.
        // Asking for 100 bytes at offset 90 of a 120-byte file gives 30; the next read returns 0
        // and ends the loop.
        ssize_t n = ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::string RegularFile::reopenPath() const {
    // Tested once per process. The path names the descriptor number, such as /proc/self/fd/7, so
    // it is good only while this object holds the file open.
    static const bool haveProc = ::access("/proc/self/fd", X_OK) == 0;
    if (!haveProc)
        return m_path.native();
    return "/proc/self/fd/" + std::to_string(m_fd);
}

} // namespace quorrel
