#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quorrel::ZipReader {

// One entry of a zip archive read with a size cap (libzip).
struct Entry {
    std::string bytes;    // at most the cap, decompressed
    bool complete = true; // false when the entry is longer than the cap and was cut
};

// Reads the entry `name` of the archive, decompressing at most `maxBytes` of it whatever its
// header claims, so a zip bomb costs no more than the cap. No value when the file is not a zip
// archive, has no such entry, is encrypted, or the entry cannot be read; an entry longer than
// the cap gives its first `maxBytes` with `complete` false. Never throws; any thread.
std::optional<Entry> readEntry(const std::filesystem::path& archive, const std::string& name,
                               std::size_t maxBytes);

} // namespace quorrel::ZipReader
