#pragma once

#include "analysis/SpeechDetector.h"
#include "analysis/SpeechResult.h"

#include <vector>

namespace quorrel {

// Turns a video's sound track into a speech verdict. The speech-only check `detect` needs no
// transcriber instance: it turns away short and near-silent tracks and measures the share of
// speech with the speech detector; its transcript fields stay empty. Callable from any thread.
class SpeechTranscriber {
public:
    // Root-mean-square level at or below which a track counts as silent.
    static constexpr float silenceLevel = 0.004f;
    static constexpr double sampleRate = 16000;

    // 16 kHz mono samples → the default result with, for a track longer than one second and
    // louder than `silenceLevel`, the measured speech share and its verdict. Never throws.
    static SpeechResult detect(const std::vector<float>& samples);
    // The same with another sound classifier.
    static SpeechResult detect(const std::vector<float>& samples,
                               const SpeechDetector::ClassifierFactory& makeClassifier);
};

} // namespace quorrel
