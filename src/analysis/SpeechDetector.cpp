#include "analysis/SpeechDetector.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace quorrel::SpeechDetector {

void Observer::didProduceResult(const SoundWindowResult& result) {
    ++windows;
    const auto* speech = result.classification("speech");
    if (!speech || !(speech->confidence > 0.5))
        return;
    if (result.classifications.empty())
        return;
    const auto& first = result.classifications.front().identifier;
    if (first == "singing" || first == "music")
        return;
    ++speechWindows;
}

std::optional<double> speechFraction(std::span<const float> samples, double sampleRate) {
    return speechFraction(samples, sampleRate, makeSoundClassifier);
}

std::optional<double> speechFraction(std::span<const float> samples, double sampleRate,
                                     const ClassifierFactory& makeClassifier) {
    // No audio format describes a rate that is not a positive finite number.
    if (!std::isfinite(sampleRate) || sampleRate <= 0)
        return std::nullopt;
    if (static_cast<double>(samples.size()) <= std::trunc(sampleRate))
        return std::nullopt;
    try {
        Observer observer;
        auto classifier = makeClassifier(
            {sampleRate, windowDuration, overlapFactor},
            [&observer](const SoundWindowResult& result) { observer.didProduceResult(result); });
        if (!classifier)
            return std::nullopt;
        for (std::size_t position = 0; position < samples.size(); position += bufferFrames) {
            const std::size_t n = std::min(bufferFrames, samples.size() - position);
            classifier->analyze(samples.subspan(position, n), static_cast<std::int64_t>(position));
        }
        classifier->completeAnalysis();
        if (observer.windows == 0)
            return std::nullopt;
        return static_cast<double>(observer.speechWindows) / static_cast<double>(observer.windows);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace quorrel::SpeechDetector
