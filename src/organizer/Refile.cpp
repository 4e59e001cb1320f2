#include "organizer/Refile.h"

#include "organizer/FolderName.h"
#include "organizer/Naming.h"
#include "organizer/Placement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <unordered_map>
#include <unordered_set>

namespace quorrel::Organizer {

namespace fs = std::filesystem;

namespace {

using LinkKind = SortedFile::LinkKind;

constexpr std::string_view noSuchFile = "The file doesn’t exist.";

fs::path checkedPath(const SortedFile& file) {
    const auto relative = file.safeRelativePath();
    if (!relative)
        throw FileSystemError(EINVAL, "use the path", file.relativePath);
    return *relative;
}

void removeIfEmpty(FileOps& ops, const fs::path& folder) {
    std::vector<FolderEntry> children;
    if (ops.listFolder(folder, children) == 0 && children.empty())
        (void)ops.removeFolder(folder);
}

// A category folder is used only when it is a real folder directly in the output folder, or
// not there yet: a symbolic link there could lead anywhere.
void checkCategoryFolder(FileOps& ops, const fs::path& folder) {
    FileStatus st;
    const int error = ops.status(folder, st, false);
    if (error == ENOENT)
        return;
    FileSystem::check(error, "use the folder", folder);
    if (!st.isFolder())
        throw FileSystemError(ENOTDIR, "use the folder", folder);
}

std::string folderOf(const std::string& relativePath) {
    return relativePath.substr(0, relativePath.find('/'));
}

} // namespace

std::string temporaryName(std::int64_t id) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::uint64_t high = random(), low = random();
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull; // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;   // RFC 4122 variant
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "%08X-%04X-%04X-%04X-%012llX",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return std::string(moveMarker) + std::to_string(id) + "-" + uuid;
}

void update(SortRun& run, const std::vector<SortedFile>& refined, FileOps& ops) {
    std::unordered_map<std::int64_t, std::size_t> index;
    for (std::size_t i = 0; i < run.files.size(); ++i)
        index.emplace(run.files[i].id, i);

    struct Move {
        fs::path from;
        fs::path temporary;
        fs::path to;
    };
    std::vector<SortedFile> files = refined;
    std::vector<Move> moves;
    for (SortedFile& file : files) {
        const auto it = index.find(file.id);
        if (it == index.end())
            continue;
        const SortedFile& old = run.files[it->second];
        file.link = old.link;
        file.note = old.note;
        if (file.relativePath != old.relativePath && old.link != LinkKind::skipped)
            moves.push_back({run.output / checkedPath(old), run.output / temporaryName(file.id),
                             run.output / checkedPath(file)});
    }
    for (const Move& move : moves) {
        checkCategoryFolder(ops, move.from.parent_path());
        checkCategoryFolder(ops, move.to.parent_path());
    }
    // Every entry leaves its old path before any arrives.
    for (const Move& move : moves)
        FileSystem::check(ops.move(move.from, move.temporary), "move", move.from);
    for (const Move& move : moves) {
        const fs::path parent = move.to.parent_path();
        FileSystem::check(FileSystem::createFolders(ops, parent), "create the folder", parent);
        FileSystem::check(ops.move(move.temporary, move.to), "move", move.to);
    }
    std::vector<FolderEntry> children;
    if (ops.listFolder(run.output, children) == 0) {
        for (const FolderEntry& child : children) {
            const fs::path path = run.output / child.name;
            FileStatus st;
            if (ops.status(path, st, false) == 0 && st.isFolder())
                removeIfEmpty(ops, path);
        }
    }
    run.files = std::move(files);
    writeSidecars(run, ops);
}

SortedFile refile(SortRun& run, std::int64_t fileID, const Category& target, FileOps& ops) {
    const auto found = std::find_if(run.files.begin(), run.files.end(),
                                    [&](const SortedFile& file) { return file.id == fileID; });
    if (found == run.files.end())
        throw FileSystemError(ENOENT, std::string(noSuchFile));
    SortedFile& entry = *found;
    if (entry.category == target)
        return entry;

    // The names the target folder holds, in the run (every category filed into a folder of that
    // name, in any letter case) and on disk.
    const std::string folder = folderComponent(target);
    const std::string folderKey = lowerName(folder);
    std::vector<std::string> names;
    for (const SortedFile& file : run.files)
        if (&file != &entry &&
            (file.category == target || lowerName(folderOf(file.relativePath)) == folderKey))
            names.push_back(file.newName());
    std::vector<FolderEntry> onDisk;
    if (ops.listFolder(run.output / folder, onDisk) == 0)
        for (const FolderEntry& child : onDisk)
            names.push_back(child.name);

    std::int64_t highest = 0;
    std::unordered_set<std::string> used;
    SortedFile probe = entry;
    for (const std::string& name : names) {
        used.insert(lowerName(name));
        probe.relativePath = folder + "/" + name;
        if (const auto number = probe.number())
            highest = std::max(highest, *number);
    }
    const std::int64_t next = highest + 1;
    const int width = next >= 100 ? 3 : 2;

    const NameParts original = splitName(validName(entry.original.filename().string()));
    std::string name;
    if (run.keepNames.value_or(false)) {
        name = uniqueName(validName(entry.original.filename().string()), used);
    } else {
        name = fileName(target.prefix(), next, width, entry.words, original.stem, original.ext);
        if (used.contains(lowerName(name)))
            name = numberedVariant(splitName(name), used, false);
    }
    SortedFile moved = entry;
    moved.category = target;
    moved.relativePath = folder + "/" + name;
    const fs::path destination = run.output / checkedPath(moved);
    const bool placed = entry.link != LinkKind::skipped;
    const fs::path source = placed ? run.output / checkedPath(entry) : fs::path();

    const fs::path folderPath = destination.parent_path();
    if (placed)
        checkCategoryFolder(ops, source.parent_path());
    checkCategoryFolder(ops, folderPath);
    const bool folderExisted = FileSystem::exists(ops, folderPath);
    FileSystem::check(FileSystem::createFolders(ops, folderPath), "create the folder", folderPath);
    if (placed) {
        if (const int error = ops.move(source, destination)) {
            // The folder made for the file goes again with the failed move.
            if (!folderExisted)
                removeIfEmpty(ops, folderPath);
            throw FileSystemError(error, "move", source);
        }
        removeIfEmpty(ops, source.parent_path());
    }
    entry = std::move(moved);
    writeSidecars(run, ops);
    return entry;
}

} // namespace quorrel::Organizer
