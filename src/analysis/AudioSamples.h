#pragma once

#include <filesystem>
#include <vector>

namespace quorrel::VideoAnalyzer {

// Seconds from the start of a sound track that the speech steps read.
constexpr double speechWindow = 25.0;

// Sample rate of `audioSamples`.
constexpr int audioSampleRate = 16000;

// The start of the file's first sound track: at most `seconds` of it as 16 kHz mono 32-bit
// floats from time 0 (channels averaged, levels kept). A file without sound, or with a sound
// codec that cannot be decoded, gives an empty list; a track that turns corrupt part-way ends
// the list early. Throws AudioDecoder::ReadError (a quorrel::Error) when the file cannot be
// opened as media, is no longer a regular file, or its decoder cannot start. Runs on the calling
// thread; callable from any thread, concurrently.
std::vector<float> audioSamples(const std::filesystem::path& file, double seconds);

// The root mean square of the samples, summed in 32-bit floats in sample order; 0 for none.
float rms(const std::vector<float>& samples);

} // namespace quorrel::VideoAnalyzer
