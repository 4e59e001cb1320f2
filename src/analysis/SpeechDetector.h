#pragma once

#include "runtime/SoundClassifier.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace quorrel {

// Measures how much of a sound track is speech, without transcribing it: the share of
// overlapping 1.5-second windows that the sound classifier judges to be speech. Stateless and
// synchronous; calls on different threads share nothing (each builds its own classifier).
namespace SpeechDetector {

inline constexpr double windowDuration = 1.5; // seconds
inline constexpr double overlapFactor = 0.5;
inline constexpr std::size_t bufferFrames = 16000; // frames handed to the classifier at a time

// Counts the classifier's window results of one analysis.
class Observer {
public:
    std::int64_t windows = 0;
    std::int64_t speechWindows = 0;

    // A window is speech when its "speech" confidence is above 0.5 and its first (most
    // confident) classification is neither "singing" nor "music".
    void didProduceResult(const SoundWindowResult& result);
};

// Makes the stream classifier for one analysis; throws an Error when it cannot.
using ClassifierFactory = std::function<std::unique_ptr<SoundClassifier>(
    const SoundClassifier::Options&, SoundClassifier::ResultHandler)>;

// The share of speech windows (0 to 1) of one channel of samples, or absent when the buffer
// holds no more than one second, the sample rate is unusable, the classifier cannot be made or
// delivers no window. Never throws.
std::optional<double> speechFraction(std::span<const float> samples, double sampleRate);
// The same with another classifier.
std::optional<double> speechFraction(std::span<const float> samples, double sampleRate,
                                     const ClassifierFactory& makeClassifier);

} // namespace SpeechDetector
} // namespace quorrel
