/*
 * Finds the resource folder at run time and builds checked paths inside it. Nothing is cached:
 * file calls folder each time, so each lookup consults the environment and the disk again.
 */
#include "platform/files/Resources.h"

#include <cstdlib>
#include <system_error>

namespace quorrel::Resources {
namespace {

namespace fs = std::filesystem;

bool isFolder(const fs::path& path) {
    std::error_code error;
    // With the error code, a path that cannot be examined counts as no folder instead of throwing.
    return fs::is_directory(path, error);
}

} // namespace

fs::path folder() {
    if (const char* override = std::getenv("QUORREL_RESOURCES"); override && *override) {
        if (isFolder(override))
            return override;
        // A wrong override is an error of its own and never falls back to the installed folder.
        throw ResourceError("The resource folder “" + std::string(override) +
                            "” named by QUORREL_RESOURCES does not exist.");
    }
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path candidate = executable.parent_path().parent_path() / "share" / "quorrel";
        if (isFolder(candidate))
            return candidate;
    }
    throw ResourceError("The application's resources are missing.");
}

fs::path file(std::string_view name) {
    const fs::path path = folder() / fs::path(name);
    std::error_code error;
    if (!fs::exists(path, error))
        throw ResourceError("The resource “" + std::string(name) + "” is missing.");
    return path;
}

} // namespace quorrel::Resources
