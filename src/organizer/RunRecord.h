#pragma once

#include "platform/files/FileSystem.h"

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

std::string encode(const SortRun& run);
// Strict: a missing required key, a value of the wrong type, a bad date or address, or an
// unknown case makes the whole record unreadable (DecodingError). Unknown keys are ignored.
SortRun decode(std::string_view text);

// Writes the record into `folder` atomically: a reader sees the old record or the new one,
// never part of one. Throws EncodingError or FileSystemError; the old record then stays.
void save(FileOps& ops, const std::filesystem::path& folder, const SortRun& run);
// Reads folder/"quorrel.json". Throws FileSystemError (missing, unreadable) or DecodingError.
SortRun load(FileOps& ops, const std::filesystem::path& folder);

} // namespace RunRecord
} // namespace quorrel
