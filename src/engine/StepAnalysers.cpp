#include "engine/StepAnalysers.h"

#include "analysis/AudioSamples.h"
#include "analysis/ImageTools.h"
#include "analysis/SpeechTranscriber.h"
#include "analysis/VideoVision.h"

namespace quorrel {

std::optional<ClipMatcher::Vector> StepAnalysers::embedding(const RgbaImage& image) const {
    if (!hasClip())
        return std::nullopt;
    try {
        ClipMatcher::Vector vector = embed(image);
        if (!vector.empty())
            return vector;
    } catch (const std::exception&) {
        // A failed embedding only drops CLIP for this picture.
    }
    return std::nullopt;
}

StepAnalysers StepAnalysers::builtIn(std::shared_ptr<const ClipMatcher> clip,
                                     std::shared_ptr<const ImageClassifier> classifier) {
    StepAnalysers analysers;
    analysers.thumbnail = [](const std::filesystem::path& file,
                             const std::filesystem::path& contents, int maxSide) {
        return ImageTools::thumbnail(file, contents, maxSide);
    };
    analysers.scaled = [](const RgbaImage& image, int maxSide) {
        return ImageTools::scaled(image, maxSide);
    };
    analysers.jpegData = [](const RgbaImage& image, double quality) {
        return ImageTools::jpegData(image, quality);
    };
    analysers.recognizeText = [](const RgbaImage& image, int maxLines) {
        return VideoAnalyzer::recognizeText(image, maxLines);
    };
    if (clip) {
        analysers.embed = [clip](const RgbaImage& image) {
            return clip->embed(image);
        };
        analysers.bestTheme = [clip](const ClipMatcher::Vector& embedding) {
            return clip->bestTheme(embedding).theme;
        };
        analysers.bestFolder =
            [clip](const ClipMatcher::Vector& embedding,
                   const std::vector<std::string>& folders) -> std::optional<std::string> {
            if (auto best = clip->bestFolder(embedding, folders))
                return std::move(best->name);
            return std::nullopt;
        };
    }
    if (!classifier)
        classifier = std::make_shared<const ImageClassifier>();
    analysers.classify = [classifier](const RgbaImage& image,
                                      const ClipMatcher::Vector* embedding) {
        return classifier->classify(image, embedding);
    };
    analysers.analyzeVideo = [](const std::filesystem::path& file, double frameMaxSide) {
        return VideoAnalyzer::analyze(file, frameMaxSide);
    };
    analysers.audioSamples = [](const std::filesystem::path& file, double seconds) {
        return VideoAnalyzer::audioSamples(file, seconds);
    };
    analysers.detectSpeech = [](const std::vector<float>& samples) {
        return SpeechTranscriber::detect(samples);
    };
    return analysers;
}

} // namespace quorrel
