#include "analysis/SpeechTranscriber.h"

#include "analysis/AudioSamples.h"
#include "analysis/Categorizer.h"

namespace quorrel {

SpeechResult SpeechTranscriber::detect(const std::vector<float>& samples) {
    return detect(samples, makeSoundClassifier);
}

SpeechResult SpeechTranscriber::detect(const std::vector<float>& samples,
                                       const SpeechDetector::ClassifierFactory& makeClassifier) {
    SpeechResult result;
    if (samples.size() < 16001)
        return result;
    if (!(VideoAnalyzer::rms(samples) > silenceLevel))
        return result;
    result.speechFraction = SpeechDetector::speechFraction(samples, sampleRate, makeClassifier);
    result.hasSpeech =
        result.speechFraction && *result.speechFraction >= Categorizer::speechFractionThreshold;
    return result;
}

} // namespace quorrel
