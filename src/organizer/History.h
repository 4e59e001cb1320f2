#pragma once

#include "organizer/SortRun.h"
#include "platform/files/FileSystem.h"

#include <filesystem>
#include <vector>

// Past runs and volume tests: read-only looks at the disk, on the caller's thread.
namespace quorrel::Organizer {

// The run records of the direct children of `folder` (hidden ones and files tried too), newest
// `createdAt` first, equal dates in listing order. Each run's `output` is the folder its
// record was found in. A missing or unreadable folder, and a child
// without a readable record, contribute nothing. Never throws.
std::vector<SortRun> history(const std::filesystem::path& folder, FileOps& ops = FileOps::real());

// The same over several places where output folders may live, each run listed once even when
// two places are one folder (or reach one record through a link): a record is known by the
// device and inode of its file, and the first place that lists it wins. Newest first; equal
// dates keep the order of the places, then of their listings. Never throws.
std::vector<SortRun> history(const std::vector<std::filesystem::path>& folders,
                             FileOps& ops = FileOps::real());

// The run record of one output folder (see RunRecord::load: its `output` is that folder).
// Throws FileSystemError (a missing or unreadable record) or DecodingError.
SortRun load(const std::filesystem::path& output, FileOps& ops = FileOps::real());

// Whether two places lie on one device (stat(2), links followed). A place that cannot be
// examined counts as lying on the same device. Never throws.
bool sameDevice(const std::filesystem::path& a, const std::filesystem::path& b,
                FileOps& ops = FileOps::real());

// Whether every source lies on the device of the output folder chosen for a sort, which need
// not exist yet: its nearest existing ancestor stands in for it. Sources and places that
// cannot be examined are passed over; true for no sources. Never throws.
bool canLink(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& output,
             FileOps& ops = FileOps::real());

} // namespace quorrel::Organizer
