#pragma once

#include "platform/Error.h"

#include <filesystem>
#include <vector>

namespace quorrel::AudioDecoder {

// The file is not media we can read, or its sound cannot be decoded.
class ReadError : public Error {
public:
    ReadError() : Error("The file couldn’t be opened because it isn’t in the correct format.") {}
};

// The first audio stream of a media file (FFmpeg) from its start, decoded and resampled to
// `sampleRate` Hz mono 32-bit floats, at most `seconds` of it (an infinite count reads it all).
// Every channel counts alike: mono = the mean of the channels (an explicit mixing matrix, no
// gain change), so levels measured on the result are those of the file.
//   - throws ReadError when the file cannot be opened as media or its streams cannot be read, or
//     when the decoder of the audio stream cannot start;
//   - returns an empty list for a file without an audio stream, an audio codec FFmpeg does not
//     know, or `seconds` not above 0;
//   - a stream that turns corrupt part-way simply ends the list.
// Callable from any thread, concurrently; the call runs on the calling thread.
std::vector<float> monoSamples(const std::filesystem::path& file, double seconds, int sampleRate);

} // namespace quorrel::AudioDecoder
