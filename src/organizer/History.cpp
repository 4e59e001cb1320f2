/*
 * Finds past sorts by reading the run record in each child of the given folders, and compares
 * device numbers to tell whether places share a volume. The history functions gather records
 * through one helper that skips what it cannot read, then drop repeats and sort. The device tests
 * answer true when a place cannot be examined, so false means two different devices were really
 * seen.
 */
#include "organizer/History.h"

#include "organizer/RunRecord.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quorrel::Organizer {
namespace {

// Counts the root as one part and leaves out the empty part a trailing slash yields: "/a/b/" gives
// 3, "/" gives 1.
std::size_t componentCount(const std::filesystem::path& path) {
    std::size_t count = 0;
    for (const auto& part : path)
        if (!part.empty())
            ++count;
    return count;
}

// A record found on disk: its run and the identity of its file.
struct Found {
    SortRun run;
    dev_t device;
    ino_t inode;
};

void collect(const std::filesystem::path& folder, FileOps& ops, std::vector<Found>& out) {
    std::vector<FolderEntry> children;
    if (ops.listFolder(folder, children) != 0)
        return;
    for (const auto& child : children) {
        auto place = folder / child.name;
        try {
            // The run lives where its record was found, whatever path it kept (the disk may
            // have been mounted elsewhere since, or the folder moved).
            std::filesystem::path source;
            SortRun run = RunRecord::load(ops, place, &source);
            FileStatus status;
            // Links are followed, so a linked record gets the identity of the file it points to
            // and can be recognised as a repeat.
            if (ops.status(source, status, true) != 0)
                continue;
            out.push_back({std::move(run), status.device, status.inode});
        } catch (const Error&) {
            // A child without a readable record is passed over; it is not a past sort.
        }
    }
}

std::vector<SortRun> newestFirst(std::vector<Found> found) {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<SortRun> runs;
    // Repeats go before the sort, while records still stand in the order of the places; that is
    // what lets the first place win.
    for (auto& record : found)
        if (seen.insert({record.device, record.inode}).second)
            runs.push_back(std::move(record.run));
    std::stable_sort(runs.begin(), runs.end(),
                     [](const SortRun& a, const SortRun& b) { return a.createdAt > b.createdAt; });
    return runs;
}

} // namespace

std::vector<SortRun> history(const std::filesystem::path& folder, FileOps& ops) {
    return history(std::vector<std::filesystem::path>{folder}, ops);
}

std::vector<SortRun> history(const std::vector<std::filesystem::path>& folders, FileOps& ops) {
    std::vector<Found> found;
    for (const auto& folder : folders)
        collect(folder, ops, found);
    return newestFirst(std::move(found));
}

SortRun load(const std::filesystem::path& output, FileOps& ops) {
    return RunRecord::load(ops, output);
}

bool sameDevice(const std::filesystem::path& a, const std::filesystem::path& b, FileOps& ops) {
    FileStatus first, second;
    if (ops.status(a, first, true) != 0)
        return true;
    if (ops.status(b, second, true) != 0)
        return true;
    return first.device == second.device;
}

bool canLink(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& output,
             FileOps& ops) {
    auto place = output;
    // Stops at one component, so "/" is never climbed past. "/a/b/" has no file name and its
    // parent is only "/a/b", hence two steps to reach "/a".
    while (!FileSystem::exists(ops, place) && componentCount(place) >= 2)
        place = place.has_filename() ? place.parent_path() : place.parent_path().parent_path();
    for (const auto& source : sources) {
        FileStatus sourceStatus, placeStatus;
        if (ops.status(source, sourceStatus, true) != 0)
            continue;
        if (ops.status(place, placeStatus, true) != 0)
            continue;
        if (sourceStatus.device != placeStatus.device)
            return false;
    }
    return true;
}

} // namespace quorrel::Organizer
