#pragma once

#include "analysis/SpeechDetector.h"
#include "analysis/SpeechResult.h"
#include "analysis/SpeechToTextEngine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorrel {

// Turns a video's sound track into a speech verdict. The speech-only check `detect` needs no
// transcriber instance: it turns away short and near-silent tracks and measures the share of
// speech with the speech detector; its transcript fields stay empty. Callable from any thread.
//
// A transcriber owns one speech-to-text engine, made once by its constructor and never
// replaced. `transcribe` keeps no state of its own: several threads may transcribe at once, and
// then several transcriptions are inside the engine at once. This build has no engine, so the
// constructor with the default factory always throws NoSpeechToTextEngine.
class SpeechTranscriber {
public:
    // Makes the engine from the model folder and the tokenizer folder with `configuration`.
    // Throws the factory's error (NoSpeechToTextEngine with the default factory).
    SpeechTranscriber(const std::filesystem::path& modelFolder,
                      const std::filesystem::path& tokenizerFolder,
                      const SpeechToTextEngine::Factory& makeEngine = makeSpeechToTextEngine,
                      SpeechDetector::ClassifierFactory makeClassifier = makeSoundClassifier);

    // 16 kHz mono samples → a transcript and its speech verdict. A track of one second or
    // less, or no louder than `silenceLevel`, gives the default result without calling the
    // engine. Throws the engine's error.
    SpeechResult transcribe(const std::vector<float>& samples) const;

    // The engine's settings for the two folders.
    static SpeechToTextEngine::Configuration
    configuration(const std::filesystem::path& modelFolder,
                  const std::filesystem::path& tokenizerFolder);
    // The decoding options of every transcription.
    static SpeechToTextEngine::DecodingOptions decodingOptions();
    // The results' texts joined with single blanks, control tokens ("<|...|>") removed, white
    // space and line breaks trimmed from both ends.
    static std::string rawText(const std::vector<SpeechToTextEngine::Result>& results);
    // More than one second of samples and a level above `silenceLevel`.
    static bool isAudible(const std::vector<float>& samples);

    // Root-mean-square level at or below which a track counts as silent.
    static constexpr float silenceLevel = 0.004f;
    static constexpr double sampleRate = 16000;

    // 16 kHz mono samples → the default result with, for a track longer than one second and
    // louder than `silenceLevel`, the measured speech share and its verdict. Never throws.
    static SpeechResult detect(const std::vector<float>& samples);
    // The same with another sound classifier.
    static SpeechResult detect(const std::vector<float>& samples,
                               const SpeechDetector::ClassifierFactory& makeClassifier);

private:
    std::unique_ptr<const SpeechToTextEngine> m_whisper;
    SpeechDetector::ClassifierFactory m_makeClassifier;
};

} // namespace quorrel
