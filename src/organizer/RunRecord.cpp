/*
 * Turns a run into JSON text and back, and keeps that text as one file in the output folder.
 * Saving encodes first and writes atomically only when the text is within `maxSize`, the same
 * limit that loading reads under. When the record is absent, loading falls back to the temporaries
 * of an interrupted write. The run's output path is set from the folder it was loaded from,
 * whatever the text says.
 */
#include "organizer/RunRecord.h"

#include "organizer/SortRun.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace quorrel::RunRecord {

std::string encode(const SortRun& run) {
    // Byte for byte `Json::dump(run.toJson())`, without building the Value of every file.
    Json::Writer out;
    out.reserve(4096 + 512 * run.files.size()); // a file's entry takes 400 to 800 bytes
    run.writeJson(out);
    return out.take();
}

SortRun decode(std::string_view text) {
    return SortRun::fromJson(Json::parse(text));
}

void save(FileOps& ops, const std::filesystem::path& folder, const SortRun& run) {
    auto path = folder / Organizer::manifestFile;
    std::string text = encode(run);
    // Checked before the write, so a run that has grown too large leaves the record on disk as it
    // was.
    if (text.size() > maxSize)
        throw EncodingError("The record of this sort would be larger than " +
                            std::to_string(maxSize >> 20) + " MiB, too large to be read again.");
    FileSystem::check(FileSystem::writeAtomically(ops, path, text), "write", path);
}

namespace {

// The temporaries of the record in `folder`, newest first.
std::vector<std::filesystem::path> temporaryRecords(FileOps& ops,
                                                    const std::filesystem::path& folder) {
    std::vector<FolderEntry> children;
    // A folder that cannot be listed gives no candidates, and `load` then reports the missing
    // record.
    if (ops.listFolder(folder, children) != 0)
        return {};
    std::vector<std::pair<FileStatus, std::filesystem::path>> found;
    for (const FolderEntry& child : children) {
        FileStatus status;
        const auto path = folder / child.name;
        if (FileSystem::isTemporaryOf(child.name, Organizer::manifestFile) &&
            ops.status(path, status, false) == 0 && status.isRegular())
            found.push_back({status, path});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        const timespec& x = a.first.modified;
        const timespec& y = b.first.modified;
        // Nanoseconds decide only within the same second: 10 s + 5 ns sorts before 10 s + 3 ns,
        // and both before 9 s + 900 ns.
        return x.tv_sec != y.tv_sec ? x.tv_sec > y.tv_sec : x.tv_nsec > y.tv_nsec;
    });
    std::vector<std::filesystem::path> out;
    for (auto& [status, path] : found)
        out.push_back(std::move(path));
    return out;
}

int readRecord(FileOps& ops, const std::filesystem::path& path, std::string& text) {
    return FileSystem::readFile(ops, path, text, maxSize);
}

// "out/" becomes "out", so that `filename()` gives the folder's name; "/" has no relative part and
// stays.
std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& folder) {
    return folder.has_filename() || !folder.has_relative_path() ? folder : folder.parent_path();
}

} // namespace

// `source` may be null and is set only on success, to the file the run was read from.
SortRun load(FileOps& ops, const std::filesystem::path& folder, std::filesystem::path* source) {
    auto path = folder / Organizer::manifestFile;
    std::string text;
    const int error = readRecord(ops, path, text);
    if (error == ENOENT) {
        // A write stopped between its temporary and the rename: the temporary is the record.
        for (const auto& temporary : temporaryRecords(ops, folder)) {
            // A temporary that does not decode gives way to the next older one.
            try {
                if (readRecord(ops, temporary, text) != 0)
                    continue;
                SortRun run = decode(text);
                run.output = withoutTrailingSeparator(folder);
                if (source)
                    *source = temporary;
                return run;
            } catch (const Error&) {
                // A temporary cut short is no record.
            }
        }
    }
    if (error == EFBIG)
        throw FileSystemError(EFBIG, "Could not read “" + path.string() + "”: it is larger than " +
                                         std::to_string(maxSize >> 20) +
                                         " MiB, too large to be the record of a sort.");
    // `error` is still ENOENT when no temporary served. A record that is there but does not decode
    // throws below, without trying temporaries.
    FileSystem::check(error, "read", path);
    SortRun run = decode(text);
    run.output = withoutTrailingSeparator(folder);
    if (source)
        *source = path;
    return run;
}

bool isSidecarTemporary(std::string_view name) {
    return FileSystem::isTemporaryOf(name, Organizer::manifestFile) ||
           FileSystem::isTemporaryOf(name, Organizer::oldNamesFile);
}

} // namespace quorrel::RunRecord
