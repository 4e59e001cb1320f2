#include "analysis/SpeechTranscriber.h"

#include "analysis/AudioSamples.h"
#include "analysis/Categorizer.h"
#include "platform/text/Regex.h"
#include "platform/text/UnicodeScan.h"

#include <utility>

namespace quorrel {

SpeechTranscriber::SpeechTranscriber(const std::filesystem::path& modelFolder,
                                     const std::filesystem::path& tokenizerFolder,
                                     const SpeechToTextEngine::Factory& makeEngine,
                                     SpeechDetector::ClassifierFactory makeClassifier)
    : m_whisper(makeEngine(configuration(modelFolder, tokenizerFolder))),
      m_makeClassifier(std::move(makeClassifier)) {
    if (!m_whisper)
        throw NoSpeechToTextEngine();
}

SpeechToTextEngine::Configuration
SpeechTranscriber::configuration(const std::filesystem::path& modelFolder,
                                 const std::filesystem::path& tokenizerFolder) {
    SpeechToTextEngine::Configuration configuration;
    configuration.modelFolder = modelFolder;
    configuration.tokenizerFolder = tokenizerFolder;
    return configuration; // every other setting as its defaults: none, off, log level error
}

SpeechToTextEngine::DecodingOptions SpeechTranscriber::decodingOptions() {
    return SpeechToTextEngine::DecodingOptions{};
}

bool SpeechTranscriber::isAudible(const std::vector<float>& samples) {
    return samples.size() >= 16001 && VideoAnalyzer::rms(samples) > silenceLevel;
}

std::string SpeechTranscriber::rawText(const std::vector<SpeechToTextEngine::Result>& results) {
    std::string joined;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i > 0)
            joined += ' ';
        joined += results[i].text;
    }
    static const Regex* const controlToken = new Regex("<\\|[^|]*\\|>");
    std::string cleaned;
    std::size_t at = 0;
    for (const Regex::Match& match : controlToken->findAll(joined)) {
        cleaned.append(joined, at, match.whole.begin - at);
        at = match.whole.end;
    }
    cleaned.append(joined, at, std::string::npos);
    return UnicodeScan::encode(
        UnicodeScan::trimmed(UnicodeScan::decode(cleaned), UnicodeScan::isWhiteSpace));
}

SpeechResult SpeechTranscriber::transcribe(const std::vector<float>& samples) const {
    SpeechResult result;
    if (!isAudible(samples))
        return result;
    const std::vector<SpeechToTextEngine::Result> results =
        m_whisper->transcribe(samples, decodingOptions());

    result.rawText = rawText(results);
    float noSpeech = 0.0f;
    float logProb = 0.0f;
    std::size_t segments = 0;
    for (const SpeechToTextEngine::Result& part : results)
        for (const SpeechToTextEngine::Segment& segment : part.segments) {
            noSpeech += segment.noSpeechProb;
            logProb += segment.avgLogprob;
            ++segments;
        }
    if (segments > 0) {
        result.noSpeechProbability = static_cast<double>(noSpeech) / static_cast<double>(segments);
        result.avgLogProb = static_cast<double>(logProb) / static_cast<double>(segments);
    }
    result.speechFraction = SpeechDetector::speechFraction(samples, sampleRate, m_makeClassifier);
    result.hasSpeech = Categorizer::isSpeech(result.rawText, result.noSpeechProbability,
                                             result.avgLogProb, result.speechFraction);
    if (result.hasSpeech)
        result.text = result.rawText;
    if (!results.empty())
        result.language = results.front().language;
    return result;
}

SpeechResult SpeechTranscriber::detect(const std::vector<float>& samples) {
    return detect(samples, makeSoundClassifier);
}

SpeechResult SpeechTranscriber::detect(const std::vector<float>& samples,
                                       const SpeechDetector::ClassifierFactory& makeClassifier) {
    SpeechResult result;
    if (!isAudible(samples))
        return result;
    result.speechFraction = SpeechDetector::speechFraction(samples, sampleRate, makeClassifier);
    result.hasSpeech =
        result.speechFraction && *result.speechFraction >= Categorizer::speechFractionThreshold;
    return result;
}

} // namespace quorrel
