#pragma once

#include "platform/files/FileSystem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorrel {

// A folder held open by its descriptor: whatever is done to an entry in it happens in this very
// folder, even when a path that led to it is swapped for a symbolic link meanwhile. Folders below
// it are opened one name at a time with O_DIRECTORY | O_NOFOLLOW, so a walk from a root never
// follows a symbolic link below that root. Every call goes through the FileOps seam and returns 0
// or an errno; `path()` names the folder in messages and is never used to reach it.
class HeldFolder {
public:
    explicit HeldFolder(FileOps& ops) : m_ops(&ops) {}
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder() { close(); }

    // Opens a root its owner named: symbolic links in `path` are followed.
    int openRoot(const std::filesystem::path& path);
    // Opens `relative` below this folder into `out`, one name at a time; each name must be a plain
    // one (no "", "." or ".."), else EINVAL. With `create`, folders missing on the way are made.
    int open(const std::filesystem::path& relative, HeldFolder& out, bool create = false) const;
    void close();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    FileOps& ops() const { return *m_ops; }
    const std::filesystem::path& path() const { return m_path; }

    // lstat of an entry.
    int status(const std::string& name, FileStatus& out) const;
    int list(std::vector<FolderEntry>& out) const;
    // Removes the entry only while it is still `expected` (same device, inode and kind), looked at
    // right before the removal: ESTALE when something else is there now. A folder must be empty.
    int remove(const std::string& name, const FileStatus& expected) const;
    // Removes an empty folder.
    int removeFolder(const std::string& name) const;
    // Removes an entry and, for a folder, everything inside it, walked by descriptor: symbolic
    // links are removed, never followed.
    int removeTree(const std::string& name) const;
    // Renames an entry into another held folder; never replaces anything (EEXIST).
    int move(const std::string& name, const HeldFolder& to, const std::string& toName) const;
    int makeFolder(const std::string& name) const;
    // A hard link of `from` (a symbolic link followed) as the entry `name`.
    int link(const std::filesystem::path& from, const std::string& name) const;

private:
    FileOps* m_ops;
    int m_fd = -1;
    std::filesystem::path m_path;
};

} // namespace quorrel
