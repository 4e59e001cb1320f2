/*
 * Looks at paths on disk before a sort and words the first problem found as a sentence for the
 * user, with nullopt meaning that there is none. Nothing is remembered between calls, so an answer
 * describes the disk only at the moment of asking.
 */
#include "app/SourceCheck.h"

#include "app/DisplayPath.h"
#include "catalogue/MediaScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorrel::SourceCheck {
namespace {

// The path is tidied as text alone ("a/./b/../c" becomes "a/c"), so one that doesn't exist can be
// shown too.
QString shown(const std::filesystem::path& path, const std::filesystem::path& home) {
    return QStringLiteral("“") +
           DisplayPath::tilde(QString::fromStdString(path.lexically_normal().string()),
                              QString::fromStdString(home.string())) +
           QStringLiteral("”");
}

} // namespace

std::optional<QString> refusal(const std::vector<std::filesystem::path>& sources,
                               const std::filesystem::path& home) {
    // Each source is tested for existence, then kind, then permission, since each test relies on
    // the one before. An empty list passes.
    for (const auto& source : sources) {
        // Through a symbolic link, as the scan looks at a source.
        struct stat info {};
        if (::stat(source.c_str(), &info) != 0)
            return "There is no folder or file named " + shown(source, home) + ".";
        const bool folder = S_ISDIR(info.st_mode);
        if (!folder && !S_ISREG(info.st_mode))
            return shown(source, home) + " is neither a folder nor a file.";
        // Listing a folder takes read permission and reaching its entries takes search permission;
        // a file needs only the first. AT_EACCESS tests the effective user, where the default
        // would be the real one.
        if (::faccessat(AT_FDCWD, source.c_str(), folder ? R_OK | X_OK : R_OK, AT_EACCESS) != 0)
            return "Quorrel isn't allowed to read " + shown(source, home) + ".";
    }
    return std::nullopt;
}

std::optional<QString> outputRefusal(const std::filesystem::path& folder,
                                     const std::filesystem::path& home) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return "The folder for sorted folders, " + shown(folder, home) +
               ", isn't there: connect its disk, choose another folder, or use the default.";
    if (!S_ISDIR(info.st_mode))
        return "The place for sorted folders, " + shown(folder, home) +
               ", is not a folder: choose another folder, or use the default.";
    return std::nullopt;
}

bool holdsOtherFiles(const std::vector<std::filesystem::path>& sources) {
    return !MediaScanner::list(sources, 1, true).urls.empty();
}

std::filesystem::path existingFolder(const std::vector<std::filesystem::path>& candidates,
                                     const std::filesystem::path& home) {
    for (const auto& candidate : candidates) {
        // With an error code, a candidate that can't be examined counts as no folder instead of
        // throwing.
        std::error_code ignored;
        if (!candidate.empty() && std::filesystem::is_directory(candidate, ignored))
            return candidate;
    }
    // `home` is the last resort and is returned without being tested.
    return home;
}

} // namespace quorrel::SourceCheck
