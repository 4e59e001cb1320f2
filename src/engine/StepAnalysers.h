#pragma once

#include "analysis/ClipMatcher.h"
#include "analysis/ImageClassifier.h"
#include "analysis/SpeechResult.h"
#include "analysis/VideoAnalyzer.h"
#include "catalogue/Label.h"
#include "catalogue/VideoHints.h"
#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// The analysers that the photo and video steps call, as replaceable functions, so that tests
// can script answers no real file gives (a hung or failing model, a face of an exact size).
// `builtIn` wires the real ones. The functions hold what they need by shared_ptr, so a copy of
// the struct may outlive the engine that made it on an abandoned analysis thread. Each may be
// called from several threads at once.
struct StepAnalysers {
    // ImageTools: the file's picture decoded at a largest side, absent when it cannot be read.
    // `file` names the picture (its extension says how it is decoded); its bytes are read at
    // `contents`, the file itself or a descriptor held open for it (/proc/self/fd/N).
    std::function<std::optional<RgbaImage>(const std::filesystem::path& file,
                                           const std::filesystem::path& contents, int maxSide)>
        thumbnail;
    std::function<RgbaImage(const RgbaImage&, int maxSide)> scaled;
    std::function<std::optional<std::vector<std::uint8_t>>(const RgbaImage&, double quality)>
        jpegData;
    // The on-screen text of a picture.
    std::function<std::string(const RgbaImage&, int maxLines)> recognizeText;

    // CLIP; all three are empty when the engine has no matcher. `embed` throws on failure.
    std::function<ClipMatcher::Vector(const RgbaImage&)> embed;
    std::function<Theme(const ClipMatcher::Vector&)> bestTheme;
    std::function<std::optional<std::string>(const ClipMatcher::Vector&,
                                             const std::vector<std::string>& folders)>
        bestFolder;

    // The built-in classifier: observations above 0.05, highest first; never throws. The
    // embedding is the picture's CLIP vector when the step has one.
    std::function<std::vector<ImageClassifier::Observation>(const RgbaImage&,
                                                            const ClipMatcher::Vector* embedding)>
        classify;

    // VideoAnalyzer: the clip's facts with frames at a largest side (throws when the clip cannot
    // be read) and the start of its sound track as 16 kHz mono samples (throws when it cannot
    // be decoded), both read at the path given (the clip, or a descriptor held open for it).
    std::function<VideoFacts(const std::filesystem::path&, double frameMaxSide)> analyzeVideo;
    std::function<std::vector<float>(const std::filesystem::path&, double seconds)> audioSamples;
    // The speech-only check.
    std::function<SpeechResult(const std::vector<float>&)> detectSpeech;

    // The roads the steps take only when their switch is on: the speech transcriber and the
    // first vision-language describer (the photo's or the frame strip's label; a throw is a
    // failed call). Empty when the engine has none, which is always so in the application.
    std::function<SpeechResult(const std::vector<float>&)> transcribe;
    std::function<Label(const RgbaImage&, const std::vector<std::string>& customFolders)>
        describePhoto;
    std::function<Label(const RgbaImage& strip, const VideoHints&)> describeVideo;

    bool hasClip() const { return static_cast<bool>(embed); }
    // The picture's CLIP vector; absent without a matcher, when embedding fails or gives none.
    std::optional<ClipMatcher::Vector> embedding(const RgbaImage& image) const;

    // The real analysers: CLIP through `clip` when given (else none), classification through
    // `classifier` (the heuristic-only classifier when null). Build them once per engine, with
    // `ImageClassifier::make(clip)` as the classifier (slow: it embeds the label prompts).
    static StepAnalysers builtIn(std::shared_ptr<const ClipMatcher> clip,
                                 std::shared_ptr<const ImageClassifier> classifier);
};

} // namespace quorrel
