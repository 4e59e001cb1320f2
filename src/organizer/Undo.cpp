#include "organizer/Undo.h"

#include "catalogue/Packages.h"
#include "organizer/Naming.h"
#include "organizer/Refile.h"
#include "organizer/RunRecord.h"
#include "organizer/SortRun.h"
#include "platform/files/HeldFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

namespace quorrel::Organizer {

namespace fs = std::filesystem;

namespace {

using LinkKind = SortedFile::LinkKind;

constexpr std::string_view finderLitter = ".DS_Store";

// One place met by the walk: an entry of a folder held open, with its path relative to the
// walk's root.
struct Item {
    const HeldFolder& folder;
    std::string name;
    std::string relative;

    fs::path path() const { return folder.path() / name; }
};

bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue; // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

using IsEntry = std::function<bool(const std::string& relative)>;
using Visit = std::function<void(const Item&)>;

// Whether a folder below the output holds a run record of its own (a second sort placed inside
// this one): a record or a record's temporary that is no entry of this run.
bool holdsAnotherRun(const std::vector<FolderEntry>& children, const std::string& prefix,
                     const IsEntry& isEntry) {
    return std::any_of(children.begin(), children.end(), [&](const FolderEntry& child) {
        return (child.name == manifestFile ||
                FileSystem::isTemporaryOf(child.name, manifestFile)) &&
               !isEntry(prefix + child.name);
    });
}

void sortByName(std::vector<FolderEntry>& children) {
    std::sort(children.begin(), children.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

// Visits, in walk order (names in byte order), every entry below the entry `name` of `parent`
// that is not a plain folder: files, symbolic links, packages as one item, folders holding a run
// of their own as one item (never entered), and entries whose kind cannot be read, including
// folders that cannot be opened or listed. Folders are entered by descriptor, one name at a
// time, so a symbolic link put anywhere in the tree is met as an entry, never followed.
void walkEntry(const HeldFolder& parent, const std::string& name, const std::string& relative,
               const IsEntry& isEntry, const Visit& visit) {
    FileStatus st;
    if (parent.status(name, st) == 0 && st.isFolder() && !isPackageFolder(name)) {
        HeldFolder folder(parent.ops());
        std::vector<FolderEntry> children;
        if (parent.open(name, folder) == 0 && folder.list(children) == 0 &&
            !holdsAnotherRun(children, relative + "/", isEntry)) {
            sortByName(children);
            for (const FolderEntry& child : children)
                walkEntry(folder, child.name, relative + "/" + child.name, isEntry, visit);
            return;
        }
    }
    visit({parent, name, relative});
}

void walk(const HeldFolder& root, std::vector<FolderEntry> children, const IsEntry& isEntry,
          const Visit& visit) {
    sortByName(children);
    for (const FolderEntry& child : children)
        walkEntry(root, child.name, child.name, isEntry, visit);
}

// Removes the empty folders below `folder`, deepest first, entering each by descriptor; a folder
// holding a run record of its own is that run's, and packages are not entered.
void removeEmptyBelow(const HeldFolder& folder) {
    std::vector<FolderEntry> children;
    if (folder.list(children) != 0)
        return;
    for (const FolderEntry& child : children) {
        FileStatus st;
        HeldFolder inner(folder.ops());
        std::vector<FolderEntry> inside;
        if (folder.status(child.name, st) != 0 || !st.isFolder() ||
            folder.open(child.name, inner) != 0 || inner.list(inside) != 0 ||
            std::any_of(inside.begin(), inside.end(),
                        [](const FolderEntry& e) { return e.name == manifestFile; }))
            continue;
        if (!isPackageFolder(child.name))
            removeEmptyBelow(inner);
        if (inner.list(inside) == 0 && inside.empty())
            (void)folder.removeFolder(child.name);
    }
}

// What undo may rely on about one entry's original.
struct OriginalState {
    bool present = false; // exists now with the recorded inode, outside the output folder
    FileStatus status;
};

OriginalState examineOriginal(FileOps& ops, const SortedFile& file, const fs::path& root) {
    OriginalState state;
    if (ops.status(file.original, state.status, false) != 0 ||
        static_cast<std::uint64_t>(state.status.inode) != file.inode)
        return state;
    // Where the original really lies: its folder resolved, its own name kept (not followed).
    fs::path folder;
    if (ops.resolve(file.original.parent_path(), folder) != 0)
        return state;
    if (isInside(folder / file.original.filename(), root))
        return state; // the user's file inside the output folder: never ours to remove
    state.present = true;
    return state;
}

// Removes an item while it is still what was looked at (`seen`), checked right before the
// removal in the folder held open; false when something else has been put there meanwhile. A
// removal that finds the item already gone (another undo of the same folder got there first)
// has done its work.
bool remove(const Item& item, const FileStatus& seen) {
    FileStatus now;
    int error = item.folder.status(item.name, now);
    if (error == 0 && (!now.sameFile(seen) || (now.mode & S_IFMT) != (seen.mode & S_IFMT)))
        return false;
    if (error == 0)
        error = now.isFolder() ? item.folder.removeTree(item.name)
                               : item.folder.remove(item.name, seen);
    if (error == ESTALE)
        return false;
    if (error != ENOENT)
        FileSystem::check(error, "remove", item.path());
    return true;
}

} // namespace

bool isPackageFolder(const fs::path& folder) {
    const NameParts parts = splitName(folder.filename().string());
    return !parts.ext.empty() && isPackageExtension(parts.ext);
}

UndoReport undo(const fs::path& output, FileOps& ops) {
    fs::path source;
    const SortRun run = RunRecord::load(ops, output, &source);
    if (source.filename() != manifestFile) {
        // The record was only ever written to its temporary: it becomes the record, so an undo
        // that keeps something can be repeated.
        const fs::path record = output / manifestFile;
        FileSystem::check(ops.move(source, record), "restore", record);
    }

    fs::path root;
    FileSystem::check(ops.resolve(output, root), "open the folder", output);
    HeldFolder rootFolder(ops);
    FileSystem::check(rootFolder.openRoot(root), "open the folder", root);
    std::vector<FolderEntry> top;
    FileSystem::check(rootFolder.list(top), "read the folder", root);

    std::unordered_map<std::string, std::size_t> byPath;
    std::vector<OriginalState> originals;
    std::set<std::pair<std::uint64_t, std::uint64_t>> linkedOriginals; // (device, inode)
    originals.reserve(run.files.size());
    for (std::size_t i = 0; i < run.files.size(); ++i) {
        const SortedFile& file = run.files[i];
        if (file.safeRelativePath())
            byPath[file.relativePath] = i;
        originals.push_back(examineOriginal(ops, file, root));
        const OriginalState& state = originals.back();
        if (state.present && state.status.isRegular())
            linkedOriginals.insert({state.status.device, state.status.inode});
    }

    const IsEntry isEntry = [&](const std::string& relative) {
        return byPath.contains(relative);
    };

    UndoReport report;
    const auto keep = [&](const Item& item, std::string_view reason) {
        report.kept.push_back({item.relative, std::string(reason)});
    };
    walk(rootFolder, std::move(top), isEntry, [&](const Item& item) {
        if (item.relative == manifestFile || item.relative == oldNamesFile)
            return;
        FileStatus st;
        const int statusError = item.folder.status(item.name, st);
        if (statusError == ENOENT)
            return; // gone since the walk: nothing left to remove or to keep
        const bool readable = statusError == 0;
        // Finder litter anywhere, and the temporaries of an interrupted write of the record or
        // the list at the top, go uncounted.
        const bool litter =
            item.name == finderLitter || (item.relative.find('/') == std::string::npos &&
                                          RunRecord::isSidecarTemporary(item.relative));
        if (litter && readable && !st.isFolder()) {
            if (!remove(item, st))
                keep(item, notOursReason);
            return;
        }
        if (readable && st.isRegular() && linkedOriginals.contains({st.device, st.inode})) {
            if (remove(item, st))
                ++report.removed;
            else
                keep(item, notOursReason);
            return;
        }
        if (const auto it = byPath.find(item.relative); it != byPath.end()) {
            const SortedFile& file = run.files[it->second];
            const OriginalState& state = originals[it->second];
            const bool copied = file.link == LinkKind::clone || file.link == LinkKind::copy ||
                                file.link == LinkKind::pending;
            if (copied && readable && state.present && !st.sameFile(state.status) &&
                FileSystem::sameContentsAt(ops, item.folder.fd(), item.name, AT_FDCWD,
                                           file.original.string()) &&
                remove(item, st)) {
                ++report.removed;
            } else {
                keep(item, mayBeOnlyCopyReason);
            }
            return;
        }
        const bool interruptedMove = item.relative.find(moveMarker) != std::string::npos;
        keep(item, interruptedMove ? mayBeOnlyCopyReason : notOursReason);
    });

    if (!report.kept.empty()) {
        removeEmptyBelow(rootFolder);
        std::sort(report.kept.begin(), report.kept.end(),
                  [](const auto& a, const auto& b) { return a.path < b.path; });
        return report;
    }

    // Nothing stays: the emptied folders one by one, then the list, and the record last, so an
    // undo stopped anywhere before that (killed, or a failed removal) can be run again. Anything
    // that appeared meanwhile keeps the folder.
    removeEmptyBelow(rootFolder);
    for (const std::string_view name : {oldNamesFile, manifestFile}) {
        const int error = ops.removeAt(rootFolder.fd(), std::string(name), false);
        if (error != 0 && error != ENOENT)
            throw FileSystemError(error, "remove", root / name);
    }
    const int rootError = ops.removeFolder(root);
    report.outputRemoved = rootError == 0 || rootError == ENOENT;
    if (!report.outputRemoved) {
        // Something appeared meanwhile: it stays, and the report says what.
        std::vector<FolderEntry> left;
        if (rootFolder.list(left) == 0)
            walk(rootFolder, std::move(left), isEntry,
                 [&](const Item& item) { keep(item, notOursReason); });
        std::sort(report.kept.begin(), report.kept.end(),
                  [](const auto& a, const auto& b) { return a.path < b.path; });
    }
    return report;
}

void removeEmptyFolders(const fs::path& folder, FileOps& ops) {
    HeldFolder root(ops);
    if (root.openRoot(folder) == 0)
        removeEmptyBelow(root);
}

} // namespace quorrel::Organizer
