/*
 * Works out per-user folders from the environment, with home as the base of the defaults. The
 * paths are only computed: nothing is created or checked for existence.
 */
#include "platform/files/UserFolders.h"

#include <cstdlib>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace quorrel::UserFolders {
namespace {

std::filesystem::path baseFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable);
        value && *value && std::filesystem::path(value).is_absolute())
        return value;
    return home() / fallback;
}

} // namespace

std::filesystem::path home() {
    if (const char* value = std::getenv("HOME"); value && *value)
        return value;
    // sysconf answers -1 when it has no fixed limit; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* result = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested. pw_dir points into
    // buffer and is copied into the returned path before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir)
        return result->pw_dir;
    return "/";
}

std::filesystem::path dataHome() {
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path stateHome() {
    return baseFolder("XDG_STATE_HOME", ".local/state");
}

} // namespace quorrel::UserFolders
