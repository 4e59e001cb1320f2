#pragma once

#include "platform/Error.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// One label of a classified window and how sure the classifier is of it (0 to 1).
struct SoundClassification {
    std::string identifier; // "speech", "music" or "singing"
    double confidence = 0;
    bool operator==(const SoundClassification&) const = default;
};

// The verdict on one analysed window of sound.
struct SoundWindowResult {
    double start = 0;                                 // seconds from the first frame of the stream
    double duration = 0;                              // seconds
    std::vector<SoundClassification> classifications; // by falling confidence

    // The classification with this identifier, or nullptr.
    const SoundClassification* classification(std::string_view identifier) const;
};

// A stream analyser that labels overlapping windows of mono float samples. Feed buffers in
// stream order with `analyze`, then call `completeAnalysis`, which delivers every remaining
// window result to the handler before it returns. Results are delivered on the calling thread,
// from inside `analyze` or `completeAnalysis`. One object serves one stream and one thread;
// separate objects share nothing.
class SoundClassifier {
public:
    using ResultHandler = std::function<void(const SoundWindowResult&)>;

    struct Options {
        double sampleRate = 16000;
        double windowDuration = 1.5; // seconds
        double overlapFactor = 0.5;  // share of a window that the next one repeats
    };

    virtual ~SoundClassifier() = default;
    // `framePosition` is the stream position of buffer's first frame; a gap is heard as silence
    // and frames before the stream's current end are dropped.
    virtual void analyze(std::span<const float> buffer, std::int64_t framePosition) = 0;
    virtual void completeAnalysis() = 0;
};

// The options describe no window this classifier can analyse.
class SoundClassifierError : public Error {
public:
    using Error::Error;
};

// The built-in speech, music and singing classifier. Each window is judged from features of
// 40 ms frames taken every 10 ms: voicing and pitch (normalised autocorrelation), the level
// envelope (its dips and its syllable-rate modulation), spectral flatness and flux. Throws
// SoundClassifierError for a sample rate below 8 kHz or not finite, a window shorter than
// 0.2 seconds, or an overlap outside [0, 1).
std::unique_ptr<SoundClassifier> makeSoundClassifier(const SoundClassifier::Options& options,
                                                     SoundClassifier::ResultHandler handler);

namespace SoundFeatures {

// The window features the built-in classifier scores, each roughly between 0 and 1.
enum Index : std::size_t {
    voicedShare,      // loud frames that are voiced
    lowEnergyShare,   // frames below half the window's mean level (pauses between syllables)
    syllabicRate,     // share of the envelope's modulation between 2.5 and 8 Hz
    voicedRunLength,  // mean length of a voiced stretch, in windows (0 to 1)
    steadyPitch,      // voiced frame pairs whose pitch moves less than a sixth of a semitone
    spectralFlux,     // mean change of the band levels from frame to frame, in units of 10 dB
    tonalStability,   // how much of the fine spectrum lasts 50 ms
    spectralFlatness, // mean flatness of the spectrum between 100 Hz and 5 kHz
    envelopeDepth,    // spread of the level envelope, in units of 20 dB
    voicingOnsets,    // starts of voiced stretches per second, in units of 10
    centroidSpread,   // spread of the spectral centroid, in units of 2 kHz
    count
};
using Vector = std::array<double, count>;

// Where the built-in classifier keeps every parameter it was calibrated with: three logistic
// scores over the window features and the voicing that speech needs.
struct Model {
    Vector speechWeights;
    double speechBias;
    Vector musicWeights;
    double musicBias;
    Vector singingWeights;
    double singingBias;
    // Speech needs voice: the speech score is scaled from 0 at this voiced share...
    double speechVoicingLow;
    // ...to its full value at this one.
    double speechVoicingHigh;
};
const Model& builtInModel();

// The features of every window of a whole buffer, as the built-in classifier sees them
// (for calibration tools and tests). Silent windows are left out.
std::vector<Vector> windows(std::span<const float> samples, double sampleRate);

} // namespace SoundFeatures
} // namespace quorrel
