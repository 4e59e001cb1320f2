#pragma once

#include "platform/files/FileSystem.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorrel {

struct SortRun;

namespace Organizer {

// The two files a sort writes at the top of its output folder.
constexpr std::string_view manifestFile = "quorrel.json";
constexpr std::string_view oldNamesFile = "old names.txt";

} // namespace Organizer

// The run record file "quorrel.json": one JSON object, the SortRun, as UTF-8 text,
// pretty-printed with sorted keys, "/" never escaped, dates in ISO-8601 UTC with whole
// seconds, file addresses as file:// URLs, absent fields left out. Stateless; any thread.
namespace RunRecord {

// The largest record read or written. A sort writes at most a few thousand entries (about 2 MB);
// anything larger is no record of ours and is refused before it is read, so a huge file in an
// output folder cannot exhaust memory.
constexpr std::size_t maxSize = 64 * 1024 * 1024;

std::string encode(const SortRun& run);
// Strict: a missing required key, a value of the wrong type, a bad date or address, or an
// unknown case makes the whole record unreadable (DecodingError). Unknown keys are ignored.
SortRun decode(std::string_view text);

// Writes the record into `folder` atomically: a reader sees the old record or the new one,
// never part of one. Throws EncodingError (also for a text over `maxSize`) or FileSystemError;
// the old record then stays.
void save(FileOps& ops, const std::filesystem::path& folder, const SortRun& run);
// Reads folder/"quorrel.json" (only a regular file, opened without blocking). When it is missing,
// the newest readable temporary record a write left before its rename stands in for it. The
// run's `output` is the folder it was read from, whatever the record says. `source`, when given,
// receives the path of the file read. Throws FileSystemError (missing, not a regular file,
// unreadable, EFBIG for a file over `maxSize`) or DecodingError.
SortRun load(FileOps& ops, const std::filesystem::path& folder,
             std::filesystem::path* source = nullptr);

// Whether a name at the top of an output folder is a temporary of the record or of the
// old-names list.
bool isSidecarTemporary(std::string_view name);

} // namespace RunRecord
} // namespace quorrel
