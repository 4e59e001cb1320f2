#pragma once

// Stand-ins for the models this build does not have, shared by the analysis and engine tests: a
// speech-to-text engine and a sound classifier that answer from a script, and a
// vision-language model that answers from a function and records every call.

#include "analysis/SpeechDetector.h"
#include "analysis/SpeechToTextEngine.h"
#include "analysis/VisionLanguageModel.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quorrel::testing {

// Answers every transcription with the same results, or throws when `fail` is set.
class ScriptedWhisper : public SpeechToTextEngine {
public:
    struct Script {
        std::vector<Result> results;
        bool fail = false;
        std::atomic<int> calls{0};
        Configuration configuration;
        std::mutex lock; // guards options
        DecodingOptions options;
    };

    explicit ScriptedWhisper(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    std::vector<Result> transcribe(const std::vector<float>&,
                                   const DecodingOptions& options) const override {
        ++m_script->calls;
        {
            std::lock_guard hold(m_script->lock);
            m_script->options = options;
        }
        if (m_script->fail)
            throw Error("the engine failed");
        return m_script->results;
    }

    static Factory factory(std::shared_ptr<Script> script) {
        return [script](const Configuration& configuration) {
            script->configuration = configuration;
            return std::make_unique<ScriptedWhisper>(script);
        };
    }

private:
    std::shared_ptr<Script> m_script;
};

// A classifier that judges `speech` of every `windows` windows as speech, the rest as music.
inline SpeechDetector::ClassifierFactory speechShare(int speech, int windows) {
    class Classifier : public SoundClassifier {
    public:
        Classifier(int speech, int windows, ResultHandler handler)
            : m_speech(speech), m_windows(windows), m_handler(std::move(handler)) {}
        void analyze(std::span<const float>, std::int64_t) override {}
        void completeAnalysis() override {
            for (int i = 0; i < m_windows; ++i) {
                SoundWindowResult result;
                if (i < m_speech)
                    result.classifications = {{"speech", 0.9}, {"music", 0.1}};
                else
                    result.classifications = {{"music", 0.9}, {"speech", 0.1}};
                m_handler(result);
            }
        }

    private:
        int m_speech;
        int m_windows;
        ResultHandler m_handler;
    };
    return [speech,
            windows](const SoundClassifier::Options&,
                     SoundClassifier::ResultHandler handler) -> std::unique_ptr<SoundClassifier> {
        return std::make_unique<Classifier>(speech, windows, std::move(handler));
    };
}

// Loud enough and long enough for the transcriber's gate.
inline std::vector<float> loudSamples(std::size_t count = 32000) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = (i % 2 ? 0.1f : -0.1f);
    return samples;
}

// Answers from a function of the prompt and the picture; records every call.
class ScriptedModel : public VisionLanguageModel {
public:
    struct Call {
        std::string prompt;
        int width = 0;
        int height = 0;
        std::int64_t maxSide = 0;
        std::optional<std::int64_t> limit;
    };
    using Reply = std::function<std::string(const std::string& prompt, const RgbaImage& image)>;

    explicit ScriptedModel(Reply reply, std::string name = "scripted")
        : m_reply(std::move(reply)), m_name(std::move(name)) {}
    // Gives the replies in turn (the last one again once they run out).
    static std::shared_ptr<ScriptedModel> replying(std::vector<std::string> replies) {
        auto next = std::make_shared<std::atomic<std::size_t>>(0);
        return std::make_shared<ScriptedModel>(
            [replies = std::move(replies), next](const std::string&, const RgbaImage&) {
                const std::size_t i = (*next)++;
                return replies.at(std::min(i, replies.size() - 1));
            });
    }

    std::string name() const override { return m_name; }
    std::string generate(const std::string& prompt, const RgbaImage& image, std::int64_t maxSide,
                         std::optional<std::int64_t> limit) const override {
        {
            std::lock_guard hold(m_lock);
            m_calls.push_back({prompt, image.width, image.height, maxSide, limit});
        }
        return m_reply(prompt, image);
    }

    std::vector<Call> calls() const {
        std::lock_guard hold(m_lock);
        return m_calls;
    }

private:
    Reply m_reply;
    std::string m_name;
    mutable std::mutex m_lock; // guards m_calls
    mutable std::vector<Call> m_calls;
};

} // namespace quorrel::testing
