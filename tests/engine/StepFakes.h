#pragma once

// Shared by the photo and video step tests: scripted analysers that record every call together
// with the step the file was in when the call came.

#include "engine/Pass1Watch.h"
#include "engine/StepAnalysers.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorrel::testing {

// A picture whose width says which it is (the scaled copy keeps its own width).
inline RgbaImage picture(int width, int height = 10) {
    return RgbaImage(width, height);
}

struct StepFakes {
    Pass1Watch watch;
    std::int64_t id = 7;

    // Scripted answers.
    std::optional<RgbaImage> photo = picture(768, 500);
    std::string screenText;
    bool withClip = false;
    bool embedFails = false;
    Theme clipTheme = Theme::travel;
    std::optional<std::string> folder;
    std::vector<ImageClassifier::Observation> observations;
    VideoFacts facts;
    bool videoFails = false;
    bool soundFails = false;
    std::vector<float> samples = std::vector<float>(16000);
    SpeechResult speech;
    std::optional<std::vector<std::uint8_t>> jpeg = std::vector<std::uint8_t>{0xff, 0xd8};
    // The switched roads: absent means the engine has no such analyser; a label of "fail" throws.
    std::optional<Label> described;
    std::optional<SpeechResult> transcript;

    // What was called, as "name@step" (the step the file was in at the call).
    std::vector<std::string> calls;
    std::vector<int> scaledWidths;
    std::vector<const ClipMatcher::Vector*> classifiedWith;
    std::vector<int> classifiedWidths;
    std::vector<int> embeddedWidths;
    std::vector<double> jpegQualities;

    std::string stepNow() const {
        const auto running = watch.current(id);
        return running ? running->step : "none";
    }
    void record(const std::string& name) { calls.push_back(name + "@" + stepNow()); }
    bool called(const std::string& name) const {
        for (const std::string& call : calls)
            if (call.rfind(name + "@", 0) == 0)
                return true;
        return false;
    }

    StepAnalysers analysers() {
        StepAnalysers a;
        a.thumbnail = [this](const std::filesystem::path&, const std::filesystem::path&, int side) {
            record("thumbnail" + std::to_string(side));
            return photo;
        };
        a.scaled = [this](const RgbaImage& image, int side) {
            record("scaled" + std::to_string(side));
            scaledWidths.push_back(image.width);
            return picture(side, 1);
        };
        a.jpegData = [this](const RgbaImage&, double quality) {
            record("jpeg");
            jpegQualities.push_back(quality);
            return jpeg;
        };
        a.recognizeText = [this](const RgbaImage&, int lines) {
            record("text" + std::to_string(lines));
            return screenText;
        };
        if (withClip) {
            a.embed = [this](const RgbaImage& image) {
                record("embed");
                embeddedWidths.push_back(image.width);
                if (embedFails)
                    throw std::runtime_error("encoder failed");
                return ClipMatcher::Vector{1.0f, 0.0f};
            };
            a.bestTheme = [this](const ClipMatcher::Vector&) {
                record("bestTheme");
                return clipTheme;
            };
            a.bestFolder = [this](const ClipMatcher::Vector&, const std::vector<std::string>&) {
                record("bestFolder");
                return folder;
            };
        }
        a.classify = [this](const RgbaImage& image, const ClipMatcher::Vector* embedding) {
            record("classify");
            classifiedWith.push_back(embedding);
            classifiedWidths.push_back(image.width);
            return observations;
        };
        a.analyzeVideo = [this](const std::filesystem::path&, double side) {
            record("video" + std::to_string(static_cast<int>(side)));
            if (videoFails)
                throw std::runtime_error("unreadable clip");
            return facts;
        };
        a.audioSamples = [this](const std::filesystem::path&, double seconds) {
            record("samples" + std::to_string(static_cast<int>(seconds)));
            if (soundFails)
                throw std::runtime_error("no decoder");
            return samples;
        };
        a.detectSpeech = [this](const std::vector<float>&) {
            record("speech");
            return speech;
        };
        if (described) {
            const auto answer = [this] {
                if (described->category == "fail")
                    throw std::runtime_error("model failed");
                return *described;
            };
            a.describePhoto = [this, answer](const RgbaImage&, const std::vector<std::string>&) {
                record("describePhoto");
                return answer();
            };
            a.describeVideo = [this, answer](const RgbaImage&, const VideoHints&) {
                record("describeVideo");
                return answer();
            };
        }
        if (transcript)
            a.transcribe = [this](const std::vector<float>&) {
                record("transcribe");
                return *transcript;
            };
        return a;
    }

    // The steps that ended, with how often each ran (after the caller closed the last one).
    std::map<std::string, std::int64_t> stepCounts() {
        watch.endItem(id);
        std::map<std::string, std::int64_t> counts;
        for (const auto& [step, total] : watch.totals())
            counts[step] = total.count;
        return counts;
    }
};

} // namespace quorrel::testing
