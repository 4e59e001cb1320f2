#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace quorrel {

// One entry met by `walkDirectory`. `type` comes from the directory listing, or from lstat when
// the listing does not say; `unknown` when neither can tell. Symbolic links are never followed.
struct WalkEntry {
    enum class Type { regular, directory, symlink, other, unknown };

    const std::filesystem::path& path;
    std::string_view name;
    Type type;
};

// What to do after a directory entry was visited.
enum class WalkStep { descend, skipDescendants };

// Walks the tree below `root` depth first, each directory before its contents, the entries of
// one directory in the byte order of their names (so the walk is the same on every run).
// Hidden entries (names starting with ".") and everything inside hidden directories are never
// visited. A subdirectory that cannot be opened or read contributes nothing and the walk goes
// on. `root` itself may be a symbolic link to a directory. Returns false, without visiting
// anything, when `root` cannot be opened as a directory. `visit` must not throw.
bool walkDirectory(const std::filesystem::path& root,
                   const std::function<WalkStep(const WalkEntry&)>& visit);

} // namespace quorrel
