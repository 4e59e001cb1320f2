#pragma once

#include "platform/Error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// What the speech transcriber needs of a speech-to-text engine for Whisper models: creation
// from a model folder and a tokenizer folder, and one transcription of 16 kHz mono float
// samples. This build ships no such engine: `makeSpeechToTextEngine` always fails with
// NoSpeechToTextEngine, and an engine reaches the transcriber only through its factory seam.
//
// An engine is shared by the sort's analysis threads: `transcribe` may be called from several
// threads at once and must guard whatever state it keeps.
class SpeechToTextEngine {
public:
    enum class LogLevel { none, error, info, debug };

    // How the engine is made. Fields left absent mean "none given"; every component the engine
    // is built from (audio processor, feature extractor, encoder, decoder, logits filters,
    // segment seeker, voice-activity detector) and the compute and audio input options are the
    // engine's own defaults.
    struct Configuration {
        std::filesystem::path modelFolder;
        std::filesystem::path tokenizerFolder;
        std::optional<std::string> model;
        std::optional<std::string> modelRepository;
        std::optional<std::string> downloadBase;
        std::optional<std::string> modelToken;
        std::optional<std::string> endpoint;
        bool verbose = false;
        LogLevel logLevel = LogLevel::error;
        bool prewarm = false;
        bool load = true;
        bool download = false;
        bool downloadInBackground = false;

        bool operator==(const Configuration&) const = default;
    };

    enum class Task { transcribe, translate };

    // How one transcription decodes. Absent values are "none given" (the engine's default).
    struct DecodingOptions {
        Task task = Task::transcribe;
        std::optional<std::string> language;
        bool detectLanguage = true;
        float temperature = 0.0f;
        float temperatureIncrementOnFallback = 0.2f;
        int temperatureFallbackCount = 1;
        int sampleLength = 224; // tokens: the engine's maximum token context
        int topK = 5;
        bool usePrefillPrompt = true;
        bool skipSpecialTokens = true;
        bool withoutTimestamps = true;
        bool wordTimestamps = false;
        std::optional<float> maxInitialTimestamp;
        std::optional<float> maxWindowSeek;
        std::vector<float> clipTimestamps;
        float windowClipTime = 1.0f; // seconds
        std::optional<std::vector<int>> promptTokens;
        std::optional<std::vector<int>> prefixTokens;
        bool suppressBlank = false;
        std::optional<std::vector<int>> suppressTokens;
        std::optional<float> compressionRatioThreshold = 2.4f;
        std::optional<float> logProbThreshold = -1.0f;
        std::optional<float> firstTokenLogProbThreshold = -1.5f;
        std::optional<float> noSpeechThreshold = 0.6f;
        std::optional<int> concurrentWorkerCount;
        std::optional<std::string> chunkingStrategy;

        bool operator==(const DecodingOptions&) const = default;
    };

    struct Segment {
        float noSpeechProb = 0.0f;
        float avgLogprob = 0.0f;
    };

    // One transcription result: its text (possibly with control tokens such as
    // "<|startoftranscript|>"), its language code and its segments.
    struct Result {
        std::string text;
        std::string language;
        std::vector<Segment> segments;
    };

    // Makes an engine from its configuration, loading its models; throws an Error when it
    // cannot.
    using Factory = std::function<std::unique_ptr<SpeechToTextEngine>(const Configuration&)>;

    virtual ~SpeechToTextEngine() = default;

    // The results of one audio array (16 kHz mono), in order. Throws an Error when the engine
    // fails. Called without progress or per-segment callbacks.
    virtual std::vector<Result> transcribe(const std::vector<float>& audio,
                                           const DecodingOptions& options) const = 0;
};

// The speech-to-text engine that this build does not have.
class NoSpeechToTextEngine : public Error {
public:
    NoSpeechToTextEngine() : Error("This build of Quorrel has no speech-to-text engine.") {}
};

// The default factory: always throws NoSpeechToTextEngine.
std::unique_ptr<SpeechToTextEngine>
makeSpeechToTextEngine(const SpeechToTextEngine::Configuration& configuration);

} // namespace quorrel
