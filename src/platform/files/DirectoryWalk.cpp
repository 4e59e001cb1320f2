/*
 * Walks a directory tree with an explicit stack instead of recursion. openFrame lists a directory
 * into a sorted Frame, and walkDirectory hands out the entries of the topmost Frame one by one,
 * pushing a child Frame where the visitor lets it descend. A Frame on the stack keeps its
 * directory open because its children are opened relative to it, so the walk holds one descriptor
 * per level of depth.
 */
#include "platform/files/DirectoryWalk.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorrel {
namespace {

struct Listed {
    std::string name;
    WalkEntry::Type type;
};

// Not every file system fills in d_type; the value unknown makes openFrame ask fstatat instead.
WalkEntry::Type fromDirentType(unsigned char t) {
    switch (t) {
    case DT_REG:
        return WalkEntry::Type::regular;
    case DT_DIR:
        return WalkEntry::Type::directory;
    case DT_LNK:
        return WalkEntry::Type::symlink;
    case DT_UNKNOWN:
        return WalkEntry::Type::unknown;
    default:
        return WalkEntry::Type::other;
    }
}

WalkEntry::Type fromMode(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return WalkEntry::Type::regular;
    case S_IFDIR:
        return WalkEntry::Type::directory;
    case S_IFLNK:
        return WalkEntry::Type::symlink;
    default:
        return WalkEntry::Type::other;
    }
}

// One open directory on the walk's stack, with its sorted visible entries.
struct Frame {
    DIR* dir = nullptr;
    std::filesystem::path path;
    std::vector<Listed> entries;
    std::size_t next = 0;
};

// Takes ownership of `fd`. False when the directory cannot be listed.
bool openFrame(int fd, std::filesystem::path path, Frame& frame) {
    // On success the stream owns fd and closedir will close it; on failure fd still has to be
    // closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    frame.dir = dir;
    frame.path = std::move(path);
    int dfd = ::dirfd(dir);
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue; // hidden, and "." and ".."
        Listed listed{e->d_name, fromDirentType(e->d_type)};
        if (listed.type == WalkEntry::Type::unknown) {
            struct stat st {};
            // Links are not followed, so a link is reported as a link. If this fails, for instance
            // because the entry has just vanished, the type stays unknown.
            if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                listed.type = fromMode(st.st_mode);
        }
        frame.entries.push_back(std::move(listed));
    }
    // A listing cut short by an error keeps what was read.
    std::sort(frame.entries.begin(), frame.entries.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return true;
}

} // namespace

bool walkDirectory(const std::filesystem::path& root,
                   const std::function<WalkStep(const WalkEntry&)>& visit) {
    int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return false;
    std::vector<Frame> stack;
    stack.emplace_back();
    if (!openFrame(rootFd, root, stack.back()))
        return false;

    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.entries.size()) {
            ::closedir(top.dir);
            stack.pop_back();
            continue;
        }
        const Listed& listed = top.entries[top.next++];
        std::filesystem::path path = top.path / listed.name;
        // The entry only refers to the local path and to the name held in the Frame, so a visitor
        // must copy what it wants to keep.
        WalkEntry entry{path, listed.name, listed.type};
        WalkStep step = visit(entry);
        if (listed.type != WalkEntry::Type::directory || step == WalkStep::skipDescendants)
            continue;
        // O_DIRECTORY and O_NOFOLLOW make this fail if the name was replaced by a file or a link
        // after the listing.
        int fd = ::openat(::dirfd(top.dir), listed.name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // unreadable or gone: its contents are skipped, the walk goes on
        // Built outside the stack. Pushing it can reallocate the stack and leave top and listed
        // dangling, so neither may be used after the push.
        Frame child;
        if (openFrame(fd, std::move(path), child))
            stack.push_back(std::move(child));
    }
    return true;
}

} // namespace quorrel
