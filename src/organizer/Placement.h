#pragma once

#include "organizer/SortRun.h"
#include "organizer/SortedFile.h"
#include "platform/files/FileSystem.h"
#include "platform/files/HeldFolder.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quorrel::Organizer {

// Making an output folder real: the folder, the run record, every file placed by hard link,
// clone or copy, and the old-names list. Originals are never moved, renamed or deleted, and
// nothing here ever replaces an existing file. Runs on the caller's thread, one file after
// another; nothing else may write into the output folder meanwhile.

// The note of a file that could be neither linked nor copied.
constexpr std::string_view skippedNote =
    "Could not link or copy this file. It was left where it is.";

// The note of a file that was replaced after the scan (another file, a link to one, a folder).
constexpr std::string_view changedNote =
    "This file was replaced after it was scanned. It was left where it is.";

// Creates the output folder (exclusively: a folder already there, say from a second sort in the
// same minute, makes the run take the next free " (n)" name, and `run.output` says so), writes
// the record with every entry pending and keeps room on the disk for the final one (a disk
// without that room fails the write before any file is placed, and the folders it made go
// again), places every entry at its `relativePath`, adds the skipped-files note and writes the
// final record into the room kept for it, then the old-names list. An original that is no
// longer the file the scan saw (`inode`, `device`, `folder`) is skipped with `changedNote`.
// A file that does not fit (ENOSPC, also for its folder) is skipped like any file that can be
// neither linked nor copied, and the next one is tried; a folder left empty that way goes again.
// Throws FileSystemError (folder creation, writing) or the record's encoding error; entries
// placed before a failure stay placed. A failure before the first record exists removes the
// folders it made; a list that cannot be written still leaves the final record.
SortRun& write(SortRun& run, FileOps& fs = FileOps::real());

// How one file was placed and where it ended up.
struct Placed {
    SortedFile::LinkKind link = SortedFile::LinkKind::skipped;
    std::filesystem::path destination;
    int error = 0; // why it was skipped: the last errno, `sourceChanged` for a replaced file
};

// Places one original at a destination: a hard link, else a clone, else a copy, else skipped.
// A destination that is already there counts as placed only when it is the original itself
// (same device and inode); otherwise the file takes the next free name (stem + "-2"..., or
// stem + " 2"... with `keepNames`), which `destination` reports. With `expected`, only that file
// is placed: a hard link is checked after it is made (and removed when it links another file),
// a clone or copy on the opened source. Never throws.
Placed placeOne(const std::filesystem::path& original, const std::filesystem::path& destination,
                FileOps& fs = FileOps::real(), bool keepNames = false,
                const SourceIdentity* expected = nullptr);
// The same into a folder held open: the link, clone or copy is made as an entry of that very
// folder, whatever has been put at its path meanwhile.
Placed placeOne(const std::filesystem::path& original, const HeldFolder& folder,
                const std::string& name, bool keepNames = false,
                const SourceIdentity* expected = nullptr);

// Writes the run record into the run's output folder, atomically.
void saveRun(const SortRun& run, FileOps& fs = FileOps::real());

// The text of "old names.txt" for the run; names with line breaks or control characters are
// written escaped (`printable`). Looks at the placed entries to tell copied folders from files.
std::string oldNamesText(const SortRun& run, FileOps& fs = FileOps::real());

// Writes "old names.txt" and then the run record, each atomically. Throws FileSystemError;
// when the list cannot be written the record is not saved again.
void writeSidecars(const SortRun& run, FileOps& fs = FileOps::real());

} // namespace quorrel::Organizer
