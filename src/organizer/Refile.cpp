#include "organizer/Refile.h"

#include "organizer/FolderName.h"
#include "organizer/Naming.h"
#include "organizer/Placement.h"
#include "platform/files/HeldFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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

// A category folder directly in the output folder, opened there without following a link: a
// symbolic link there could lead anywhere. ENOTDIR when a link or a file is in its place.
int openCategoryFolder(const HeldFolder& root, const fs::path& folder, HeldFolder& out,
                       bool create = false) {
    const int error = root.open(folder, out, create);
    return error == ELOOP ? ENOTDIR : error;
}

// A category folder is used only when it is a real folder, or not there yet.
void checkCategoryFolder(const HeldFolder& root, const fs::path& folder) {
    FileStatus st;
    const int error = root.status(folder.string(), st);
    if (error == ENOENT)
        return;
    FileSystem::check(error, "use the folder", root.path() / folder);
    if (!st.isFolder())
        throw FileSystemError(ENOTDIR, "use the folder", root.path() / folder);
}

void removeIfEmpty(const HeldFolder& root, const std::string& name) {
    HeldFolder folder(root.ops());
    std::vector<FolderEntry> children;
    if (root.open(name, folder) == 0 && folder.list(children) == 0 && children.empty())
        (void)root.removeFolder(name);
}

// The category folders of one re-filing, each opened once in the output folder.
class CategoryFolders {
public:
    explicit CategoryFolders(const HeldFolder& root) : m_root(root) {}

    // The folder, opened (or made and opened) now; throws when it cannot be.
    const HeldFolder& get(const fs::path& folder, bool create) {
        auto it = m_open.find(folder.string());
        if (it == m_open.end()) {
            HeldFolder opened(m_root.ops());
            FileSystem::check(openCategoryFolder(m_root, folder, opened, create),
                              create ? "create the folder" : "use the folder",
                              m_root.path() / folder);
            it = m_open.emplace(folder.string(), std::move(opened)).first;
        }
        return it->second;
    }

    // Opens the folder now if it is there: a folder swapped for a link later is not followed.
    void openIfThere(const fs::path& folder) {
        checkCategoryFolder(m_root, folder);
        if (m_open.contains(folder.string()))
            return;
        HeldFolder opened(m_root.ops());
        if (openCategoryFolder(m_root, folder, opened) == 0)
            m_open.emplace(folder.string(), std::move(opened));
    }

    // The folder when it was opened, else null.
    const HeldFolder* find(const fs::path& folder) const {
        const auto it = m_open.find(folder.string());
        return it == m_open.end() ? nullptr : &it->second;
    }

private:
    const HeldFolder& m_root;
    std::unordered_map<std::string, HeldFolder> m_open;
};

HeldFolder openOutput(const SortRun& run, FileOps& ops) {
    HeldFolder root(ops);
    FileSystem::check(root.openRoot(run.output), "open the folder", run.output);
    return root;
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

    // Paths relative to the output folder.
    struct Move {
        fs::path from;
        std::string temporary;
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
            moves.push_back({checkedPath(old), temporaryName(file.id), checkedPath(file)});
    }
    const HeldFolder root = openOutput(run, ops);
    CategoryFolders folders(root);
    // Every folder is checked, and opened when it is there, before anything moves.
    for (const Move& move : moves) {
        folders.openIfThere(move.from.parent_path());
        folders.openIfThere(move.to.parent_path());
    }
    // Every entry leaves its old path before any arrives.
    for (const Move& move : moves) {
        const HeldFolder* folder = folders.find(move.from.parent_path());
        const int error =
            folder ? folder->move(move.from.filename().string(), root, move.temporary) : ENOENT;
        FileSystem::check(error, "move", run.output / move.from);
    }
    for (const Move& move : moves) {
        const HeldFolder& folder = folders.get(move.to.parent_path(), true);
        FileSystem::check(root.move(move.temporary, folder, move.to.filename().string()), "move",
                          run.output / move.to);
    }
    std::vector<FolderEntry> children;
    if (root.list(children) == 0) {
        for (const FolderEntry& child : children) {
            FileStatus st;
            if (root.status(child.name, st) == 0 && st.isFolder())
                removeIfEmpty(root, child.name);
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
    const HeldFolder root = openOutput(run, ops);
    std::vector<FolderEntry> onDisk;
    if (HeldFolder there(ops);
        openCategoryFolder(root, folder, there) == 0 && there.list(onDisk) == 0)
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
    const fs::path destination = checkedPath(moved);
    const bool placed = entry.link != LinkKind::skipped;
    const fs::path source = placed ? checkedPath(entry) : fs::path();

    // Both folders are opened before the move and the file moves between them: a folder swapped
    // for a link meanwhile is not followed.
    CategoryFolders folders(root);
    if (placed)
        folders.openIfThere(source.parent_path());
    checkCategoryFolder(root, destination.parent_path());
    const bool folderExisted = FileSystem::exists(ops, run.output / destination.parent_path());
    const HeldFolder& to = folders.get(destination.parent_path(), true);
    const HeldFolder* from = placed ? folders.find(source.parent_path()) : nullptr;
    if (placed) {
        const int error =
            from ? from->move(source.filename().string(), to, destination.filename().string())
                 : ENOENT;
        if (error) {
            // The folder made for the file goes again with the failed move.
            if (!folderExisted)
                removeIfEmpty(root, destination.parent_path().string());
            throw FileSystemError(error, "move", run.output / source);
        }
    }
    SortedFile before = std::exchange(entry, std::move(moved));
    try {
        writeSidecars(run, ops);
    } catch (const Error&) {
        // The record must say where the file is: it goes back to where the record still has it,
        // and the list is rewritten for that where it can be.
        if (placed &&
            to.move(destination.filename().string(), *from, source.filename().string()) != 0)
            throw; // it stays moved: the run in memory says so
        entry = std::move(before);
        if (!folderExisted)
            removeIfEmpty(root, destination.parent_path().string());
        try {
            writeSidecars(run, ops);
        } catch (const Error&) {
        }
        throw;
    }
    if (placed)
        removeIfEmpty(root, source.parent_path().string());
    return entry;
}

} // namespace quorrel::Organizer
