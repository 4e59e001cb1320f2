#include "organizer/Placement.h"

#include "organizer/FolderName.h"
#include "organizer/Naming.h"
#include "organizer/RunRecord.h"
#include "platform/text/TextCompare.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace quorrel::Organizer {

namespace fs = std::filesystem;

namespace {

using LinkKind = SortedFile::LinkKind;

constexpr std::string_view listTitle = "Quorrel — ";
constexpr std::string_view linkSentence =
    "Nothing was moved, renamed or deleted. Each file here is a link to the original listed on "
    "its right.";
constexpr std::string_view copySentence =
    "Nothing was moved, renamed or deleted. This folder is on another disk, so each file here is "
    "a copy of the original listed on its right.";
constexpr std::string_view arrow = "  ←  ";
constexpr std::string_view skippedHeading = "Not linked (left untouched):";
constexpr std::string_view skippedRunNote = " file(s) could not be linked and were skipped.";

// Tries with another name before giving up on a destination folder full of look-alikes.
constexpr int maxNameAttempts = 100000;

// The original itself (a symbolic original followed, like the hard link) is already there.
bool isTheOriginal(FileOps& ops, const fs::path& original, const fs::path& destination) {
    FileStatus source, there;
    return ops.status(original, source, true) == 0 && ops.status(destination, there, false) == 0 &&
           there.isRegular() && source.isRegular() && there.sameFile(source);
}

// The output folder itself: its parents may exist, the folder must be new. A folder already
// there (a second sort in the same minute) makes the run take the next free name.
void createOutputFolder(SortRun& run, FileOps& ops) {
    if (!run.output.has_filename())
        run.output = run.output.parent_path();
    const fs::path parent = run.output.parent_path();
    FileSystem::check(FileSystem::createFolders(ops, parent), "create the folder", parent);
    for (int attempt = 0;; ++attempt) {
        const int error = ops.makeFolder(run.output);
        if (error == 0)
            return;
        if (error != EEXIST || attempt >= maxNameAttempts)
            throw FileSystemError(error, "create the folder", run.output);
        run.output = nextFreeFolder(run.output, ops);
    }
}

} // namespace

Placed placeOne(const fs::path& original, const fs::path& destination, FileOps& ops,
                bool keepNames) {
    const NameParts parts = splitName(destination.filename().string());
    fs::path target = destination;
    for (std::int64_t n = 2; n < maxNameAttempts; ++n) {
        int error = ops.hardLink(original, target);
        if (error == 0)
            return {LinkKind::hardLink, target};
        if (error != EEXIST) {
            bool cloned = false;
            error = FileSystem::cloneOrCopyItem(ops, original, target, cloned);
            if (error == 0)
                return {cloned ? LinkKind::clone : LinkKind::copy, target};
            if (error != EEXIST)
                break;
        } else if (isTheOriginal(ops, original, target)) {
            return {LinkKind::hardLink, target};
        }
        // Something else has this name: the file takes the next free one.
        target =
            destination.parent_path() / (parts.stem + (keepNames ? " " : "-") + std::to_string(n) +
                                         (parts.ext.empty() ? "" : "." + parts.ext));
    }
    return {LinkKind::skipped, destination};
}

SortRun& write(SortRun& run, FileOps& ops) {
    createOutputFolder(run, ops);
    saveRun(run, ops);
    const bool keepNames = run.keepNames.value_or(false);
    std::unordered_set<std::string> madeFolders;
    for (SortedFile& file : run.files) {
        const auto relative = file.safeRelativePath();
        if (!relative) {
            // A path that is no folder-and-name inside the output is never written.
            file.link = LinkKind::skipped;
            file.note = std::string(skippedNote);
            continue;
        }
        const fs::path destination = run.output / *relative;
        const fs::path parent = destination.parent_path();
        if (madeFolders.insert(parent.string()).second)
            FileSystem::check(FileSystem::createFolders(ops, parent), "create the folder", parent);
        const Placed placed = placeOne(file.original, destination, ops, keepNames);
        file.link = placed.link;
        if (placed.link == LinkKind::skipped)
            file.note = std::string(skippedNote);
        else if (placed.destination != destination)
            file.relativePath = (relative->parent_path() / placed.destination.filename()).string();
    }
    const auto skipped = std::count_if(run.files.begin(), run.files.end(), [](const auto& file) {
        return file.link == LinkKind::skipped;
    });
    if (skipped > 0)
        run.notes.push_back(std::to_string(skipped) + std::string(skippedRunNote));
    writeSidecars(run, ops);
    return run;
}

void saveRun(const SortRun& run, FileOps& ops) {
    RunRecord::save(ops, run.output, run);
}

std::string oldNamesText(const SortRun& run) {
    const bool anyCopy = std::any_of(run.files.begin(), run.files.end(),
                                     [](const auto& file) { return file.link == LinkKind::copy; });
    std::string text;
    text += listTitle;
    text += stamp(run.createdAt);
    text += '\n';
    text += anyCopy ? copySentence : linkSentence;
    text += "\n\n";

    struct Line {
        std::string key;
        const SortedFile* file;
    };
    std::vector<Line> placed;
    std::vector<const SortedFile*> skipped;
    for (const SortedFile& file : run.files) {
        if (file.link == LinkKind::skipped)
            skipped.push_back(&file);
        else
            placed.push_back({TextCompare::sortKey(file.relativePath), &file});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Line& a, const Line& b) { return a.key < b.key; });
    for (const Line& line : placed) {
        text += line.file->relativePath;
        text += arrow;
        text += validName(line.file->original.string());
        text += '\n';
    }
    if (!skipped.empty()) {
        text += '\n';
        text += skippedHeading;
        text += '\n';
        for (const SortedFile* file : skipped) {
            text += "  ";
            text += validName(file->original.string());
            text += '\n';
        }
    }
    return text;
}

void writeSidecars(const SortRun& run, FileOps& ops) {
    const fs::path list = run.output / oldNamesFile;
    FileSystem::check(FileSystem::writeAtomically(ops, list, oldNamesText(run)), "write", list);
    saveRun(run, ops);
}

} // namespace quorrel::Organizer
