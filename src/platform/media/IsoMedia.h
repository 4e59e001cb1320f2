#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorrel::IsoMedia {

// What the MP4/QuickTime demuxer will index when it opens a file. It builds one index entry per
// sample of every track while opening, and a sample table can describe a sample in half a byte
// (a 4-bit compact size table), or in none at all (a constant sample size, a fragment run
// without per-sample fields): a small file could make it build gigabytes of index for minutes.
// Reading the counts from the boxes first, without building anything, lets a caller refuse such
// a file or count the index's memory before the demuxer starts.

// Index entries the sample tables (`moov`) and fragment runs (`moof`) of the file describe, all
// tracks together; no value when the file holds neither box (it is not ISO media) or cannot be
// read. A compressed movie header (`cmov`), whose tables cannot be counted without inflating
// it, and a file of more than a million boxes count as unbounded.
std::optional<std::uint64_t> indexEntries(const std::filesystem::path& file);

// At most this many entries are indexed: about 26 hours of 48 kHz AAC sound, 19 hours of 60
// frames a second video with its sound, at a few hundred megabytes and a few seconds of index.
inline constexpr std::uint64_t maxIndexEntries = std::uint64_t{1} << 22;

// Bytes the demuxer holds for each index entry: the entry itself, its sample's size and
// composition offset, and the copy made when an edit list is applied.
inline constexpr std::uint64_t bytesPerIndexEntry = 64;

} // namespace quorrel::IsoMedia
