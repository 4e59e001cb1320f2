#include "analysis/SpeechTranscriber.h"

#include "analysis/AnalysisFakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorrel {
namespace {

using testing::loudSamples;
using testing::ScriptedWhisper;
using testing::speechShare;
using Result = SpeechToTextEngine::Result;
using Segment = SpeechToTextEngine::Segment;

struct Fixture {
    std::shared_ptr<ScriptedWhisper::Script> script = std::make_shared<ScriptedWhisper::Script>();

    // The default classifier delivers no window, so the speech share is absent.
    SpeechTranscriber make(SpeechDetector::ClassifierFactory classifier = speechShare(0, 0)) {
        return SpeechTranscriber("/models/whisper", "/models/tokenizer",
                                 ScriptedWhisper::factory(script), std::move(classifier));
    }
};

TEST(SpeechTranscriber, DefaultFactorySaysThisBuildHasNoEngine) {
    try {
        SpeechTranscriber transcriber("/models/whisper", "/models/tokenizer");
        ADD_FAILURE() << "made a transcriber without an engine";
    } catch (const NoSpeechToTextEngine& error) {
        EXPECT_STREQ(error.what(), "This build of Quorrel has no speech-to-text engine.");
    }
    // A factory that makes nothing is the same failure, not a transcriber without an engine.
    EXPECT_THROW(SpeechTranscriber("/m", "/t", [](const auto&) { return nullptr; }),
                 NoSpeechToTextEngine);
}

TEST(SpeechTranscriber, MakesTheEngineFromTheFoldersAndDecodesWithFixedOptions) {
    Fixture fixture;
    const SpeechTranscriber transcriber = fixture.make();
    const auto& configuration = fixture.script->configuration;
    EXPECT_EQ(configuration.modelFolder, "/models/whisper");
    EXPECT_EQ(configuration.tokenizerFolder, "/models/tokenizer");
    EXPECT_FALSE(configuration.model || configuration.modelRepository ||
                 configuration.downloadBase || configuration.modelToken || configuration.endpoint);
    EXPECT_FALSE(configuration.verbose);
    EXPECT_EQ(configuration.logLevel, SpeechToTextEngine::LogLevel::error);
    EXPECT_FALSE(configuration.prewarm);
    EXPECT_TRUE(configuration.load);
    EXPECT_FALSE(configuration.download || configuration.downloadInBackground);

    transcriber.transcribe(loudSamples());
    const auto& o = fixture.script->options;
    EXPECT_EQ(o.task, SpeechToTextEngine::Task::transcribe);
    EXPECT_FALSE(o.language);
    EXPECT_TRUE(o.detectLanguage);
    EXPECT_EQ(o.temperature, 0.0f);
    EXPECT_EQ(o.temperatureIncrementOnFallback, 0.2f);
    EXPECT_EQ(o.temperatureFallbackCount, 1);
    EXPECT_EQ(o.sampleLength, 224);
    EXPECT_EQ(o.topK, 5);
    EXPECT_TRUE(o.usePrefillPrompt && o.skipSpecialTokens && o.withoutTimestamps);
    EXPECT_FALSE(o.wordTimestamps || o.suppressBlank);
    EXPECT_FALSE(o.maxInitialTimestamp || o.maxWindowSeek || o.promptTokens || o.prefixTokens ||
                 o.suppressTokens || o.concurrentWorkerCount || o.chunkingStrategy);
    EXPECT_TRUE(o.clipTimestamps.empty());
    EXPECT_EQ(o.windowClipTime, 1.0f);
    EXPECT_EQ(o.compressionRatioThreshold, 2.4f);
    EXPECT_EQ(o.logProbThreshold, -1.0f);
    EXPECT_EQ(o.firstTokenLogProbThreshold, -1.5f);
    EXPECT_EQ(o.noSpeechThreshold, 0.6f);
}

TEST(SpeechTranscriber, ShortAndSilentTracksNeverReachTheEngine) {
    Fixture fixture;
    fixture.script->results = {{"hello there my friend", "en", {{0.1f, -0.2f}}}};
    const SpeechTranscriber transcriber = fixture.make(speechShare(1, 1));
    const SpeechResult defaults;
    EXPECT_EQ(transcriber.transcribe(loudSamples(16000)), defaults);
    EXPECT_EQ(transcriber.transcribe(std::vector<float>(16001, 0.0f)), defaults);
    EXPECT_EQ(transcriber.transcribe(std::vector<float>(16001, 0.003f)), defaults); // quiet
    EXPECT_EQ(fixture.script->calls, 0);
    EXPECT_TRUE(transcriber.transcribe(loudSamples(16001)).hasSpeech);
    EXPECT_EQ(fixture.script->calls, 1);
}

TEST(SpeechTranscriber, JoinsResultsAndRemovesControlTokens) {
    struct Case {
        std::vector<std::string> texts;
        std::string raw;
    };
    const std::vector<Case> cases = {
        {{"hello there", "general kenobi"}, "hello there general kenobi"},
        {{"<|startoftranscript|><|en|>"}, ""},
        {{"<|en|> Hello world, this is fine.<|endoftext|>\n"}, "Hello world, this is fine."},
        {{" one <|0.00|>two", "<|notimestamps|>three "}, "one two three"},
        {{"a | b stays"}, "a | b stays"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<Result> results;
        for (const std::string& text : c.texts)
            results.push_back({text, "en", {}});
        EXPECT_EQ(SpeechTranscriber::rawText(results), c.raw);
    }
}

TEST(SpeechTranscriber, AveragesSegmentsOverAllResults) {
    Fixture fixture;
    fixture.script->results = {{"first part", "de", {{0.2f, -0.5f}}},
                               {"second part", "en", {{0.4f, -0.3f}}}};
    const SpeechResult result = fixture.make().transcribe(loudSamples());
    EXPECT_DOUBLE_EQ(result.noSpeechProbability, static_cast<double>(0.2f + 0.4f) / 2);
    EXPECT_NEAR(result.noSpeechProbability, 0.3, 1e-6);
    EXPECT_NEAR(result.avgLogProb, -0.4, 1e-6);
    EXPECT_EQ(result.language, "de"); // the first result's
    EXPECT_EQ(result.rawText, "first part second part");

    fixture.script->results = {{"no segments here at all", "en", {}}};
    const SpeechResult bare = fixture.make().transcribe(loudSamples());
    EXPECT_EQ(bare.noSpeechProbability, 1.0);
    EXPECT_EQ(bare.avgLogProb, -9.0);

    fixture.script->results = {};
    const SpeechResult none = fixture.make(speechShare(1, 1)).transcribe(loudSamples());
    EXPECT_FALSE(none.language);
    EXPECT_EQ(none.rawText, "");
    EXPECT_FALSE(none.hasSpeech); // too few words, whatever the share
    EXPECT_EQ(none.speechFraction, 1.0);
}

TEST(SpeechTranscriber, TheShareDecidesWhenPresentElseTheMeans) {
    struct Case {
        std::string text;
        float noSpeech;
        float logProb;
        int speechWindows;
        int windows;
        bool speech;
    };
    const std::vector<Case> cases = {
        {"we went to the beach", 0.9f, -3.0f, 3, 10, true},  // share 0.3 outweighs the means
        {"we went to the beach", 0.1f, -0.1f, 2, 10, false}, // share 0.2 outweighs them too
        {"we went to the beach", 0.1f, -0.1f, 0, 0, true},   // no share: the means
        {"we went to the beach", 0.7f, -0.1f, 0, 0, false},  // no share: too much no-speech
        {"Thanks for watching.", 0.0f, 0.0f, 10, 10, false}, // a filler phrase
        {"hi there", 0.0f, 0.0f, 10, 10, false},             // two words
    };
    for (const Case& c : cases) {
        Fixture fixture;
        fixture.script->results = {{c.text, "en", {{c.noSpeech, c.logProb}}}};
        const SpeechResult result =
            fixture.make(speechShare(c.speechWindows, c.windows)).transcribe(loudSamples());
        EXPECT_EQ(result.hasSpeech, c.speech) << c.text << " " << c.speechWindows;
        EXPECT_EQ(result.text, c.speech ? c.text : "") << c.text;
        EXPECT_EQ(result.rawText, c.text);
        if (c.windows == 0)
            EXPECT_FALSE(result.speechFraction);
        else
            EXPECT_DOUBLE_EQ(*result.speechFraction, double(c.speechWindows) / c.windows);
    }
}

TEST(SpeechTranscriber, EngineErrorsReachTheCaller) {
    Fixture fixture;
    fixture.script->fail = true;
    EXPECT_THROW(fixture.make().transcribe(loudSamples()), Error);
}

TEST(SpeechTranscriber, TranscribesOnSeveralThreadsAtOnce) {
    Fixture fixture;
    fixture.script->results = {{"one two three four", "en", {{0.1f, -0.1f}}}};
    const SpeechTranscriber transcriber = fixture.make(speechShare(1, 2));
    const std::vector<float> samples = loudSamples();
    std::vector<std::thread> threads;
    std::atomic<int> speech{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k)
                speech += transcriber.transcribe(samples).hasSpeech;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(speech, 20);
    EXPECT_EQ(fixture.script->calls, 20);
}

} // namespace
} // namespace quorrel
