#pragma once

#include "organizer/UndoReport.h"
#include "platform/files/FileSystem.h"

#include <filesystem>
#include <string_view>

namespace quorrel::Organizer {

// Taking back one sort. An output entry is removed only when it is proven to be the sort's own:
// a hard link of an original that still exists (same device and inode, both regular files), or
// a clone or copy at an entry's path whose contents still equal its original. Everything else
// stays, listed with a reason. Originals are never touched; an original that lies inside the
// output folder is never removed. Runs on the caller's thread; no sort may write into the same
// folder meanwhile.

constexpr std::string_view notOursReason = "not made by Quorrel";
constexpr std::string_view mayBeOnlyCopyReason =
    "its original is gone or changed, so this may be the only copy";

// Reads the run record (a missing or unreadable one fails at once, nothing touched; a record
// left only as its temporary is restored first), removes what is proven to be the sort's own
// and lists what stays. The temporaries of an interrupted write of the record or the list are
// removed uncounted; a folder that holds a run record of its own (another sort placed inside)
// is never entered and stays; symbolic links are never followed. When nothing stays, removes
// the emptied folders, deepest first, then "old names.txt" and the run record last, without
// ever deleting recursively; `outputRemoved` is true only when the output folder itself is
// gone, and what kept it (something that appeared meanwhile) is listed as kept. What a second undo
// of the same folder removes meanwhile is no failure.
// Throws the record's reading error, FileSystemError when the folder cannot be walked at all or
// a removal fails. A failed, partial or killed undo can be repeated.
UndoReport undo(const std::filesystem::path& output, FileOps& fs = FileOps::real());

// Removes every empty folder below `folder`, deepest first (a folder that held only emptied
// folders goes too), hidden ones included; packages are left as they are. The folder itself
// stays. Never fails.
void removeEmptyFolders(const std::filesystem::path& folder, FileOps& fs = FileOps::real());

// True when the folder's name has a package extension (one document shown as a single file).
bool isPackageFolder(const std::filesystem::path& folder);

} // namespace quorrel::Organizer
