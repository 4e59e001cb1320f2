/*
 * Reaches folders and their entries through open descriptors. openRoot turns a path into a
 * descriptor, open steps down from it one name at a time, and the entry operations pass m_fd and a
 * name to the FileOps object. Each object owns its descriptor; a move hands it over and leaves -1
 * behind, so it is closed once.
 */
#include "platform/files/HeldFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace quorrel {

namespace fs = std::filesystem;

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : m_ops(other.m_ops), m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        // Close first, while m_ops and m_fd still belong together; overwriting them would leak the
        // old descriptor.
        close();
        m_ops = other.m_ops;
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void HeldFolder::close() {
    // m_fd is already -1 when the call runs, so a second close or the destructor does nothing.
    if (m_fd >= 0)
        (void)m_ops->close(std::exchange(m_fd, -1));
}

int HeldFolder::openRoot(const fs::path& path) {
    // A failed open therefore leaves the object closed, though with its former m_path.
    close();
    int fd = -1;
    if (const int error = m_ops->openFolder(AT_FDCWD, path.string(), true, fd))
        return error;
    m_fd = fd;
    m_path = path;
    return 0;
}

int HeldFolder::open(const fs::path& relative, HeldFolder& out, bool create) const {
    if (relative.empty() || relative.has_root_path())
        return EINVAL;
    // The whole path is checked before anything is made: "a/../b" gives EINVAL without creating
    // "a". A trailing slash yields an empty last part and is refused too.
    for (const fs::path& part : relative)
        if (part.empty() || part == "." || part == "..")
            return EINVAL;
    HeldFolder current(*m_ops);
    int at = m_fd;
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (create) {
            const int error = m_ops->makeFolderAt(at, name);
            // EEXIST is no failure here: openFolder below decides whether the existing entry is a
            // folder.
            if (error != 0 && error != EEXIST)
                return error;
        }
        int fd = -1;
        if (const int error = m_ops->openFolder(at, name, false, fd))
            return error;
        HeldFolder next(*m_ops);
        next.m_fd = fd;
        next.m_path = (current.isOpen() ? current.m_path : m_path) / part;
        // The assignment closes the previous step's descriptor, so `at` must be read again
        // afterwards. This folder's own m_fd is only borrowed for the first step.
        current = std::move(next);
        at = current.m_fd;
    }
    // `out` changes only on full success; folders created before a later failure stay.
    out = std::move(current);
    return 0;
}

int HeldFolder::status(const std::string& name, FileStatus& out) const {
    return m_ops->statusAt(m_fd, name, out);
}

int HeldFolder::list(std::vector<FolderEntry>& out) const {
    return m_ops->listFolderOf(m_fd, out);
}

int HeldFolder::remove(const std::string& name, const FileStatus& expected) const {
    FileStatus now;
    if (const int error = status(name, now))
        return error;
    // Only the type bits of the mode are compared, so a change of permissions alone is not ESTALE.
    if (!now.sameFile(expected) || (now.mode & S_IFMT) != (expected.mode & S_IFMT))
        return ESTALE;
    return m_ops->removeAt(m_fd, name, now.isFolder());
}

int HeldFolder::removeFolder(const std::string& name) const {
    return m_ops->removeAt(m_fd, name, true);
}

int HeldFolder::removeTree(const std::string& name) const {
    return FileSystem::removeItemAt(*m_ops, m_fd, name);
}

int HeldFolder::move(const std::string& name, const HeldFolder& to,
                     const std::string& toName) const {
    return m_ops->moveAt(m_fd, name, to.m_fd, toName);
}

int HeldFolder::makeFolder(const std::string& name) const {
    return m_ops->makeFolderAt(m_fd, name);
}

int HeldFolder::link(const fs::path& from, const std::string& name) const {
    return m_ops->linkAt(from, m_fd, name);
}

} // namespace quorrel
