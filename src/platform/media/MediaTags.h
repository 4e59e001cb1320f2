#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorrel::MediaTags {

// What the audio step reads from a media file's container (FFmpeg).
struct Tags {
    // Seconds; infinity when the container does not know its length (a live stream, say).
    double duration = 0;
    std::optional<std::string> title;  // the common "title" tag, UTF-8, absent when empty
    std::optional<std::string> artist; // the common "artist" tag
};

// Opens the file as media and reads its duration and its title and artist tags (the container's
// own tags, else those of its first audio stream: Ogg keeps them there). No value when the file
// does not open as media. Never throws; any thread.
std::optional<Tags> read(const std::filesystem::path& file);

} // namespace quorrel::MediaTags
