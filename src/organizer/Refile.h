#pragma once

#include "catalogue/Category.h"
#include "organizer/SortRun.h"
#include "organizer/SortedFile.h"
#include "platform/files/FileSystem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel::Organizer {

// Moving files inside an output folder after it was written: the refined paths of a whole run
// (`update`) or one file dropped on another folder (`refile`). Only output entries move; no move
// ever replaces an existing file; category folders they empty are removed; "old names.txt" and
// the record are rewritten. Every path read from the run is checked before it is used. Runs on
// the caller's thread; no sort may write into the same folder meanwhile.

// What a moving entry is called while it moves: ".quorrel-move-" + id + "-" + a fresh UUID.
constexpr std::string_view moveMarker = ".quorrel-move-";
std::string temporaryName(std::int64_t id);

// Replaces the run's list with the refined one, moving every placed entry whose path changed:
// first all of them to temporaries at the top of the output folder, then each to its new path,
// so entries may exchange paths. Throws FileSystemError: a path that is no folder-and-name
// inside the output folder fails before anything moves; a failed move leaves the run's list as
// it was (moves already made stay made, temporaries included).
void update(SortRun& run, const std::vector<SortedFile>& refined, FileOps& fs = FileOps::real());

// Files one entry under another category with a new name (or, in a keep-names run, its own
// name made unique) whose number is free among the folder's names, both in the run and on disk,
// and moves it there; a skipped entry moves in the record only. Returns the changed entry; an
// entry already in that category comes back unchanged and nothing is written. Throws
// FileSystemError: ENOENT ("The file doesn’t exist.") for an id the run does not have, ENOTDIR
// when the old or new category folder is not a real folder (a symbolic link is never followed),
// or the error of creating the folder, of the move (the folder made for it is removed again) or
// of rewriting the list and the record (the file then moves back to where the record has it,
// and the run is as it was).
SortedFile refile(SortRun& run, std::int64_t fileID, const Category& target,
                  FileOps& fs = FileOps::real());

} // namespace quorrel::Organizer
