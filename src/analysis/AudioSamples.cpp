#include "analysis/AudioSamples.h"

#include "platform/files/FileInfo.h"
#include "platform/media/AudioDecoder.h"

#include <cmath>

namespace quorrel::VideoAnalyzer {

std::vector<float> audioSamples(const std::filesystem::path& file, double seconds) {
    // A FIFO or device put in the file's place since the scan is never opened for decoding.
    const std::optional<RegularFile> regular = RegularFile::open(file);
    if (!regular)
        throw AudioDecoder::ReadError();
    return AudioDecoder::monoSamples(file, seconds, audioSampleRate);
}

float rms(const std::vector<float>& samples) {
    if (samples.empty())
        return 0.0f;
    float sum = 0.0f;
    for (float sample : samples)
        sum += sample * sample;
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

} // namespace quorrel::VideoAnalyzer
