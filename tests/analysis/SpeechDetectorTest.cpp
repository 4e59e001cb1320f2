#include "analysis/SpeechDetector.h"
#include "analysis/SpeechResult.h"
#include "analysis/SpeechTranscriber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace quorrel {
namespace {

// A classifier that records what it is fed and answers with scripted windows at completion.
struct Script {
    std::vector<std::pair<std::size_t, std::int64_t>> buffers; // (frames, position)
    std::vector<SoundWindowResult> windows;
    SoundClassifier::Options options;
    int made = 0;
    bool failToMake = false;
};

class ScriptedClassifier : public SoundClassifier {
public:
    ScriptedClassifier(Script& script, ResultHandler handler)
        : m_script(script), m_handler(std::move(handler)) {}
    void analyze(std::span<const float> buffer, std::int64_t position) override {
        m_script.buffers.emplace_back(buffer.size(), position);
    }
    void completeAnalysis() override {
        for (const auto& w : m_script.windows)
            m_handler(w);
    }

private:
    Script& m_script;
    ResultHandler m_handler;
};

SpeechDetector::ClassifierFactory factory(Script& script) {
    return [&script](const SoundClassifier::Options& options,
                     SoundClassifier::ResultHandler handler) -> std::unique_ptr<SoundClassifier> {
        ++script.made;
        script.options = options;
        if (script.failToMake)
            throw SoundClassifierError("no classifier");
        return std::make_unique<ScriptedClassifier>(script, std::move(handler));
    };
}

SoundWindowResult window(std::vector<SoundClassification> classifications) {
    SoundWindowResult result;
    result.classifications = std::move(classifications);
    return result;
}

const SoundWindowResult speech = window({{"speech", 0.9}, {"music", 0.1}});
const SoundWindowResult music = window({{"music", 0.8}, {"speech", 0.3}});

std::vector<float> tone(std::size_t n, float level = 0.1f) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = (i % 2 ? level : -level);
    return samples;
}

TEST(SpeechDetector, FeedsOneSecondBuffersInOrderWithTheWindowOptions) {
    Script script;
    script.windows = {speech};
    const auto samples = tone(40000);
    EXPECT_EQ(SpeechDetector::speechFraction(samples, 16000, factory(script)), 1.0);
    using Fed = std::vector<std::pair<std::size_t, std::int64_t>>;
    EXPECT_EQ(script.buffers, (Fed{{16000, 0}, {16000, 16000}, {8000, 32000}}));
    EXPECT_EQ(script.options.sampleRate, 16000);
    EXPECT_EQ(script.options.windowDuration, 1.5);
    EXPECT_EQ(script.options.overlapFactor, 0.5);
}

TEST(SpeechDetector, NeedsMoreThanOneSecondAndAUsableRate) {
    Script script;
    script.windows = {speech};
    EXPECT_EQ(SpeechDetector::speechFraction(tone(16000), 16000, factory(script)), std::nullopt);
    EXPECT_EQ(script.made, 0);
    EXPECT_EQ(SpeechDetector::speechFraction(tone(44101), 44100.7, factory(script)), 1.0);
    EXPECT_EQ(SpeechDetector::speechFraction(tone(44100), 44100.7, factory(script)), std::nullopt);
    EXPECT_EQ(SpeechDetector::speechFraction(tone(20000), 0, factory(script)), std::nullopt);
    EXPECT_EQ(SpeechDetector::speechFraction(tone(20000), std::nan(""), factory(script)),
              std::nullopt);
}

TEST(SpeechDetector, AbsentWhenTheClassifierCannotBeMadeOrSeesNoWindow) {
    Script script;
    script.failToMake = true;
    EXPECT_EQ(SpeechDetector::speechFraction(tone(20000), 16000, factory(script)), std::nullopt);
    Script empty;
    EXPECT_EQ(SpeechDetector::speechFraction(tone(20000), 16000, factory(empty)), std::nullopt);
}

TEST(SpeechDetector, JudgesEachWindow) {
    struct Case {
        const char* what;
        SoundWindowResult result;
        bool isSpeech;
    };
    const std::vector<Case> cases = {
        {"clear speech", speech, true},
        {"speech exactly 0.5", window({{"speech", 0.5}}), false},
        {"speech just above 0.5", window({{"speech", 0.51}}), true},
        {"no speech label", window({{"music", 0.2}}), false},
        {"speech high but music first", window({{"music", 0.95}, {"speech", 0.9}}), false},
        {"speech high but singing first", window({{"singing", 0.95}, {"speech", 0.9}}), false},
        {"another label first", window({{"laughter", 0.95}, {"speech", 0.9}}), true},
    };
    for (const auto& c : cases) {
        SpeechDetector::Observer observer;
        observer.didProduceResult(c.result);
        EXPECT_EQ(observer.windows, 1) << c.what;
        EXPECT_EQ(observer.speechWindows, c.isSpeech ? 1 : 0) << c.what;
    }
}

TEST(SpeechDetector, ShareIsSpeechWindowsOverAllWindows) {
    Script script;
    script.windows = {speech, music, music, music};
    EXPECT_EQ(SpeechDetector::speechFraction(tone(20000), 16000, factory(script)), 0.25);
}

TEST(SpeechTranscriberDetect, GatesShortAndSilentTracks) {
    const SpeechResult defaults;
    Script script;
    script.windows = {speech};
    EXPECT_EQ(SpeechTranscriber::detect(tone(16000), factory(script)), defaults);
    EXPECT_EQ(SpeechTranscriber::detect(std::vector<float>(16001, 0.f), factory(script)), defaults);
    EXPECT_EQ(SpeechTranscriber::detect(tone(16001, 0.0039f), factory(script)), defaults);
    EXPECT_EQ(script.made, 0);
    EXPECT_TRUE(SpeechTranscriber::detect(tone(16001, 0.0041f), factory(script)).hasSpeech);
    EXPECT_EQ(script.made, 1);
}

TEST(SpeechTranscriberDetect, SpeechFromAQuarterOfTheWindows) {
    struct Case {
        std::vector<SoundWindowResult> windows;
        std::optional<double> fraction;
        bool hasSpeech;
    };
    const std::vector<Case> cases = {
        {{speech, music, music, music}, 0.25, true},
        {{speech, music, music, music, music}, 0.2, false},
        {{}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        Script script;
        script.windows = c.windows;
        const auto result = SpeechTranscriber::detect(tone(32000), factory(script));
        EXPECT_EQ(result.speechFraction, c.fraction);
        EXPECT_EQ(result.hasSpeech, c.hasSpeech);
        EXPECT_EQ(result.text, "");
        EXPECT_EQ(result.rawText, "");
        EXPECT_EQ(result.language, std::nullopt);
        EXPECT_EQ(result.noSpeechProbability, 1.0);
        EXPECT_EQ(result.avgLogProb, -9.0);
    }
}

TEST(SpeechResult, JsonLeavesOutAbsentFieldsAndReadsBack) {
    SpeechResult plain;
    EXPECT_EQ(Json::Value::parse(plain.toJson().dump()),
              Json::parse(R"({"hasSpeech":false,"text":"","rawText":"",
                              "noSpeechProbability":1.0,"avgLogProb":-9.0})"));
    EXPECT_EQ(plain.toJson().dump(),
              R"({"hasSpeech":false,"text":"","rawText":"","noSpeechProbability":1.0,)"
              R"("avgLogProb":-9.0})");

    SpeechResult full{true, "hello there", "en", "hello there", 0.25, -0.5, 0.75};
    EXPECT_EQ(full.toJson().dump(),
              R"({"hasSpeech":true,"text":"hello there","language":"en",)"
              R"("rawText":"hello there","noSpeechProbability":0.25,"avgLogProb":-0.5,)"
              R"("speechFraction":0.75})");
    EXPECT_EQ(SpeechResult::fromJson(Json::parse(full.toJson().dump())), full);
    EXPECT_EQ(SpeechResult::fromJson(Json::parse(plain.toJson().dump())), plain);
}

TEST(SpeechResult, JsonRequiresTheOtherKeys) {
    for (const char* key : {"hasSpeech", "text", "rawText", "noSpeechProbability", "avgLogProb"}) {
        auto json = Json::parse(SpeechResult{}.toJson().dump());
        json.erase(key);
        EXPECT_THROW(SpeechResult::fromJson(json), DecodingError) << key;
    }
    auto wrongType = Json::parse(SpeechResult{}.toJson().dump());
    wrongType["hasSpeech"] = 1;
    EXPECT_THROW(SpeechResult::fromJson(wrongType), DecodingError);
}

} // namespace
} // namespace quorrel
