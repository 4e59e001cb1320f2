#pragma once

#include "organizer/SortedFile.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quorrel {

// The pass-1 step "audio": an audio file goes to Sounds (below 10 seconds, or of unknown or
// unreadable length) or Music, and is named from its title and artist, else its file name.
// The dispatcher begins the watched step and calls this; it begins no further steps. Fills
// `file.category`, `file.words` and `file.label` (source rule); leaves `hints` and `date` alone.
// The file is read at `contents` (the file, or a descriptor held open for it); a file without
// tags is named from its own name. Never fails; runs on the calling thread; files may be
// analysed concurrently.
void analyzeAudio(SortedFile& file, const std::filesystem::path& contents);

// What the audio step learns from a file (duration in seconds; title and artist when tagged).
struct AudioFacts {
    double duration = 0;
    std::optional<std::string> title;
    std::optional<std::string> artist;
};

// The decision of `analyzeAudio` for facts already read (a seam for lengths no file gives).
void labelAudio(SortedFile& file, const AudioFacts& facts);

} // namespace quorrel
