#include "organizer/Placement.h"

#include "organizer/FolderName.h"
#include "organizer/Naming.h"
#include "organizer/RunRecord.h"
#include "platform/text/TextCompare.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>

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
constexpr std::string_view folderCopySentence =
    "Nothing was moved, renamed or deleted. Each file here is a link to the original listed on "
    "its right; each folder is a copy, as folders cannot be linked.";
constexpr std::string_view arrow = "  ←  ";
constexpr std::string_view skippedHeading = "Not linked (left untouched):";
constexpr std::string_view skippedRunNote = " file(s) could not be linked and were skipped.";

// Tries with another name before giving up on a destination folder full of look-alikes.
constexpr int maxNameAttempts = 100000;

// The original itself (a symbolic original followed, like the hard link) is already there.
bool isTheOriginal(const fs::path& original, const HeldFolder& folder, const std::string& name) {
    FileStatus source, there;
    return folder.ops().status(original, source, true) == 0 && folder.status(name, there) == 0 &&
           there.isRegular() && source.isRegular() && there.sameFile(source);
}

// What a hard link made as `name` links: the scanned file, or something put in its place.
bool linksTheScannedFile(const HeldFolder& folder, const std::string& name,
                         const SourceIdentity* expected) {
    FileStatus there;
    return !expected || (folder.status(name, there) == 0 && expected->matches(there));
}

// The output folder itself: its parents may exist, the folder must be new. A folder already
// there (a second sort in the same minute) makes the run take the next free name. Returns the
// folders it made, the output folder last.
std::vector<fs::path> createOutputFolder(SortRun& run, FileOps& ops) {
    if (!run.output.has_filename())
        run.output = run.output.parent_path();
    const fs::path parent = run.output.parent_path();
    std::vector<fs::path> made;
    for (fs::path missing = parent;
         !missing.empty() && missing.has_relative_path() && !FileSystem::exists(ops, missing);
         missing = missing.parent_path())
        made.insert(made.begin(), missing);
    FileSystem::check(FileSystem::createFolders(ops, parent), "create the folder", parent);
    for (int attempt = 0;; ++attempt) {
        const int error = ops.makeFolder(run.output);
        if (error == 0)
            break;
        if (error != EEXIST || attempt >= maxNameAttempts)
            throw FileSystemError(error, "create the folder", run.output);
        run.output = nextFreeFolder(run.output, ops);
    }
    made.push_back(run.output);
    return made;
}

// Takes back the folders a write made before its first record existed, deepest first; a
// folder that holds anything stays.
void removeFolders(FileOps& ops, const std::vector<fs::path>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (ops.removeFolder(*it) != 0)
            return;
}

// Room held for the final record from the first record on, so that a disk that fills up while
// files are placed (no block or no inode left) still takes the record that says what was placed.
class RecordRoom {
public:
    RecordRoom(FileOps& ops, const SortRun& run) : m_ops(ops) {
        // The final record differs from the first only by each entry's link kind, a note and a
        // name made unique, and by the skipped-files note.
        const std::size_t size =
            RunRecord::encode(run).size() + run.files.size() * perEntry + perRun;
        m_error = FileSystem::reserveBeside(ops, run.output / manifestFile, size, m_path);
    }
    RecordRoom(const RecordRoom&) = delete;
    RecordRoom& operator=(const RecordRoom&) = delete;
    ~RecordRoom() { release(); }

    int error() const { return m_error; }
    // Gives the room back, right before the record is written.
    void release() {
        if (m_error == 0 && !m_path.empty())
            (void)m_ops.removeFile(m_path);
        m_path.clear();
    }

private:
    static constexpr std::size_t perEntry = 192; // a note, a longer name and link kind
    static constexpr std::size_t perRun = 4096;  // the skipped-files note, with room to spare
    FileOps& m_ops;
    fs::path m_path;
    int m_error = 0;
};

void writeList(const SortRun& run, FileOps& ops) {
    const fs::path list = run.output / oldNamesFile;
    FileSystem::check(FileSystem::writeAtomically(ops, list, oldNamesText(run, ops)), "write",
                      list);
}

// Removes the category folder `name` of the output folder `root` when it holds nothing.
void removeIfEmpty(const HeldFolder& root, const std::string& name, const HeldFolder& folder) {
    std::vector<FolderEntry> children;
    if (folder.list(children) == 0 && children.empty())
        (void)root.removeFolder(name);
}

void skip(SortedFile& file, std::string_view note) {
    file.link = LinkKind::skipped;
    file.note = std::string(note);
}

} // namespace

Placed placeOne(const fs::path& original, const fs::path& destination, FileOps& ops, bool keepNames,
                const SourceIdentity* expected) {
    HeldFolder folder(ops);
    if (const int error = folder.openRoot(destination.parent_path()))
        return {LinkKind::skipped, destination, error};
    return placeOne(original, folder, destination.filename().string(), keepNames, expected);
}

Placed placeOne(const fs::path& original, const HeldFolder& folder, const std::string& name,
                bool keepNames, const SourceIdentity* expected) {
    const NameParts parts = splitName(name);
    std::string target = name;
    int error = 0;
    for (std::int64_t n = 2; n < maxNameAttempts; ++n) {
        error = folder.link(original, target);
        if (error == 0) {
            if (linksTheScannedFile(folder, target, expected))
                return {LinkKind::hardLink, folder.path() / target, 0};
            // Another file was put at the original's path after the scan: the link just made
            // is ours, and it goes again.
            (void)folder.ops().removeAt(folder.fd(), target, false);
            return {LinkKind::skipped, folder.path() / name, sourceChanged};
        }
        if (error != EEXIST) {
            bool cloned = false;
            error = FileSystem::cloneOrCopyItemAt(folder.ops(), original, folder.fd(), target,
                                                  cloned, expected);
            if (error == 0)
                return {cloned ? LinkKind::clone : LinkKind::copy, folder.path() / target, 0};
            if (error != EEXIST)
                break;
        } else if (isTheOriginal(original, folder, target) &&
                   linksTheScannedFile(folder, target, expected)) {
            return {LinkKind::hardLink, folder.path() / target, 0};
        }
        // Something else has this name: the file takes the next free one.
        target = fittedName(parts.stem, (keepNames ? " " : "-") + std::to_string(n), parts.ext);
    }
    return {LinkKind::skipped, folder.path() / name, error};
}

SortRun& write(SortRun& run, FileOps& ops) {
    const std::vector<fs::path> made = createOutputFolder(run, ops);
    // Every file is placed through the output folder held open and category folders opened in
    // it without following a link: nothing is ever written outside, whatever appears there.
    HeldFolder root(ops);
    try {
        FileSystem::check(root.openRoot(run.output), "open the folder", run.output);
        saveRun(run, ops);
    } catch (const Error&) {
        // No record, so nothing could undo this folder later: it goes now.
        removeFolders(ops, made);
        throw;
    }
    RecordRoom room(ops, run);
    if (const int error = room.error()) {
        // Without room for the record that says what was placed, nothing is placed.
        (void)ops.removeFile(run.output / manifestFile);
        removeFolders(ops, made);
        throw FileSystemError(error, "keep room for the run record in", run.output);
    }
    const bool keepNames = run.keepNames.value_or(false);
    std::unordered_map<std::string, HeldFolder> folders;
    for (SortedFile& file : run.files) {
        const auto relative = file.safeRelativePath();
        if (!relative) {
            // A path that is no folder-and-name inside the output is never written.
            skip(file, skippedNote);
            continue;
        }
        const fs::path destination = run.output / *relative;
        auto folder = folders.find(relative->parent_path().string());
        if (folder == folders.end()) {
            HeldFolder opened(ops);
            // A file whose folder does not fit is skipped like one that does not fit itself:
            // the next one may still fit.
            const int error = root.open(relative->parent_path(), opened, true);
            if (error == ENOSPC) {
                skip(file, skippedNote);
                continue;
            }
            FileSystem::check(error, "create the folder", destination.parent_path());
            folder = folders.emplace(relative->parent_path().string(), std::move(opened)).first;
        }
        const SourceIdentity scanned{file.device, file.inode, file.folder};
        const Placed placed = placeOne(file.original, folder->second, relative->filename().string(),
                                       keepNames, &scanned);
        file.link = placed.link;
        if (placed.link == LinkKind::skipped) {
            skip(file, placed.error == sourceChanged ? changedNote : skippedNote);
        } else if (placed.destination != destination) {
            file.relativePath = (relative->parent_path() / placed.destination.filename()).string();
        }
    }
    // A folder made for files that all did not fit goes again.
    for (const auto& [name, folder] : folders)
        removeIfEmpty(root, name, folder);
    const auto skipped = std::count_if(run.files.begin(), run.files.end(), [](const auto& file) {
        return file.link == LinkKind::skipped;
    });
    if (skipped > 0)
        run.notes.push_back(std::to_string(skipped) + std::string(skippedRunNote));
    // The record first, into the room kept for it: undo goes by it, so it says what was placed
    // even when the list then does not fit.
    room.release();
    saveRun(run, ops);
    writeList(run, ops);
    return run;
}

void saveRun(const SortRun& run, FileOps& ops) {
    RunRecord::save(ops, run.output, run);
}

std::string oldNamesText(const SortRun& run, FileOps& ops) {
    // Folders cannot be hard-linked, so a package is copied even on the originals' disk: the
    // "another disk" sentence is for copied files only.
    bool copiedFile = false, copiedFolder = false;
    for (const SortedFile& file : run.files) {
        if (file.link != LinkKind::copy)
            continue;
        FileStatus placed;
        const auto relative = file.safeRelativePath();
        if (relative && ops.status(run.output / *relative, placed, false) == 0 && placed.isFolder())
            copiedFolder = true;
        else
            copiedFile = true;
    }
    std::string text;
    text += listTitle;
    text += stamp(run.createdAt);
    text += '\n';
    text += copiedFile ? copySentence : copiedFolder ? folderCopySentence : linkSentence;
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
        text += printable(line.file->relativePath);
        text += arrow;
        text += printable(validName(line.file->original.string()));
        text += '\n';
    }
    if (!skipped.empty()) {
        text += '\n';
        text += skippedHeading;
        text += '\n';
        for (const SortedFile* file : skipped) {
            text += "  ";
            text += printable(validName(file->original.string()));
            text += '\n';
        }
    }
    return text;
}

void writeSidecars(const SortRun& run, FileOps& ops) {
    writeList(run, ops);
    saveRun(run, ops);
}

} // namespace quorrel::Organizer
