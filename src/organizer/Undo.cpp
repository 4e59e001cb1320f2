#include "organizer/Undo.h"

#include "catalogue/Packages.h"
#include "organizer/Naming.h"
#include "organizer/Refile.h"
#include "organizer/RunRecord.h"
#include "organizer/SortRun.h"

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

// One place met by the walk, with its path relative to the walk's root.
struct Item {
    fs::path path;
    std::string relative;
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

// Collects, in walk order (names in byte order), every entry below `folder` that is not a plain
// folder: files, symbolic links (never followed), packages as one item, folders holding a run of
// their own as one item (never entered), and entries whose kind cannot be read, including
// folders that cannot be listed.
void collect(FileOps& ops, const fs::path& folder, const std::string& prefix,
             const IsEntry& isEntry, std::vector<Item>& items) {
    std::vector<FolderEntry> children;
    if (ops.listFolder(folder, children) != 0 ||
        (!prefix.empty() && holdsAnotherRun(children, prefix, isEntry))) {
        items.push_back({folder, prefix.substr(0, prefix.size() - 1)});
        return;
    }
    std::sort(children.begin(), children.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& child : children) {
        const fs::path path = folder / child.name;
        const std::string relative = prefix + child.name;
        FileStatus st;
        if (ops.status(path, st, false) == 0 && st.isFolder() && !isPackageFolder(path))
            collect(ops, path, relative + "/", isEntry, items);
        else
            items.push_back({path, relative});
    }
}

// Every folder below `folder`, in walk order, packages not entered.
void collectFolders(FileOps& ops, const fs::path& folder, std::vector<fs::path>& out) {
    std::vector<FolderEntry> children;
    if (ops.listFolder(folder, children) != 0)
        return;
    for (const FolderEntry& child : children) {
        const fs::path path = folder / child.name;
        FileStatus st;
        if (ops.status(path, st, false) != 0 || !st.isFolder() ||
            FileSystem::exists(ops, path / manifestFile))
            continue; // a folder holding a run record of its own is that run's
        out.push_back(path);
        if (!isPackageFolder(path))
            collectFolders(ops, path, out);
    }
}

bool isEmptyFolder(FileOps& ops, const fs::path& folder) {
    std::vector<FolderEntry> children;
    return ops.listFolder(folder, children) == 0 && children.empty();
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

// A removal that finds the item already gone (another undo of the same folder got there first)
// has done its work.
void remove(FileOps& ops, const Item& item) {
    const int error = FileSystem::removeItem(ops, item.path);
    if (error != ENOENT)
        FileSystem::check(error, "remove", item.path);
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
    std::vector<FolderEntry> top;
    FileSystem::check(ops.listFolder(root, top), "read the folder", root);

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
    std::vector<Item> items;
    collect(ops, root, "", isEntry, items);

    UndoReport report;
    for (const Item& item : items) {
        if (item.relative == manifestFile || item.relative == oldNamesFile)
            continue;
        FileStatus st;
        const int statusError = ops.status(item.path, st, false);
        if (statusError == ENOENT)
            continue; // gone since the walk: nothing left to remove or to keep
        const bool readable = statusError == 0;
        // Finder litter anywhere, and the temporaries of an interrupted write of the record or
        // the list at the top, go uncounted.
        const bool litter =
            item.path.filename() == finderLitter || (item.relative.find('/') == std::string::npos &&
                                                     RunRecord::isSidecarTemporary(item.relative));
        if (litter && readable && !st.isFolder()) {
            remove(ops, item);
            continue;
        }
        if (readable && st.isRegular() && linkedOriginals.contains({st.device, st.inode})) {
            remove(ops, item);
            ++report.removed;
            continue;
        }
        if (const auto it = byPath.find(item.relative); it != byPath.end()) {
            const SortedFile& file = run.files[it->second];
            const OriginalState& state = originals[it->second];
            const bool copied = file.link == LinkKind::clone || file.link == LinkKind::copy ||
                                file.link == LinkKind::pending;
            if (copied && readable && state.present && !st.sameFile(state.status) &&
                FileSystem::sameContents(ops, item.path, file.original)) {
                remove(ops, item);
                ++report.removed;
            } else {
                report.kept.push_back({item.relative, std::string(mayBeOnlyCopyReason)});
            }
            continue;
        }
        const bool interruptedMove = item.relative.find(moveMarker) != std::string::npos;
        report.kept.push_back(
            {item.relative, std::string(interruptedMove ? mayBeOnlyCopyReason : notOursReason)});
    }

    if (!report.kept.empty()) {
        removeEmptyFolders(output, ops);
        std::sort(report.kept.begin(), report.kept.end(),
                  [](const auto& a, const auto& b) { return a.path < b.path; });
        return report;
    }

    // Nothing stays: the emptied folders one by one, then the list, and the record last, so an
    // undo stopped anywhere before that (killed, or a failed removal) can be run again. Anything
    // that appeared meanwhile keeps the folder.
    removeEmptyFolders(root, ops);
    for (const std::string_view name : {oldNamesFile, manifestFile}) {
        const fs::path path = root / name;
        const int error = ops.removeFile(path);
        if (error != 0 && error != ENOENT)
            throw FileSystemError(error, "remove", path);
    }
    const int rootError = ops.removeFolder(root);
    report.outputRemoved = rootError == 0 || rootError == ENOENT;
    if (!report.outputRemoved) {
        // Something appeared meanwhile: it stays, and the report says what.
        std::vector<Item> left;
        collect(ops, root, "", isEntry, left);
        for (const Item& item : left)
            report.kept.push_back({item.relative, std::string(notOursReason)});
        std::sort(report.kept.begin(), report.kept.end(),
                  [](const auto& a, const auto& b) { return a.path < b.path; });
    }
    return report;
}

void removeEmptyFolders(const fs::path& folder, FileOps& ops) {
    std::vector<fs::path> folders;
    collectFolders(ops, folder, folders);
    std::stable_sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return a.native().size() > b.native().size();
    });
    for (const fs::path& path : folders)
        if (isEmptyFolder(ops, path))
            (void)ops.removeFolder(path);
}

} // namespace quorrel::Organizer
