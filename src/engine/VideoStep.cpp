#include "engine/VideoStep.h"

#include "analysis/AudioSamples.h"
#include "analysis/Categorizer.h"
#include "catalogue/Slug.h"
#include "engine/StageClock.h"
#include "engine/VisionRules.h"

namespace quorrel {

namespace {

constexpr double frameSide = 512;
constexpr int thumbnailSide = 256;
constexpr double stripQuality = 0.85;
constexpr std::size_t maxTranscriptWords = 6;

} // namespace

std::optional<RgbaImage> analyzeVideo(SortEnginePending& pending,
                                      const std::filesystem::path& contents,
                                      const std::vector<std::string>& customFolders,
                                      Pass1Watch& watch, const StepAnalysers& analysers,
                                      bool useDescriber, bool useTranscriber) {
    SortedFile& file = pending.file;
    const std::int64_t id = file.id;
    pending.triptych.reset();
    StageClock::Clock::time_point since = StageClock::Clock::now();
    file.category = Category::video(VideoType::broll);

    // An unreadable clip, or frames switched off: b-roll named after its file, nothing else.
    const auto nameOnly = [&file] {
        file.words = Slug::words(file.original.stem().string());
    };
    if (watch.isOff("video frames")) {
        nameOnly();
        return std::nullopt;
    }
    watch.beginStep(id, "video frames");
    VideoFacts facts;
    try {
        facts = analysers.analyzeVideo(contents, frameSide);
    } catch (const std::exception&) {
        nameOnly();
        return std::nullopt;
    }
    StageClock::add("video frames, faces, text", since);
    if (facts.creationDate)
        file.date = *facts.creationDate;

    SpeechResult speech; // the empty result: no speech analysed
    if (facts.hasAudio && !watch.isOff("video sound")) {
        watch.beginStep(id, "video sound");
        if (!watch.isOff("video sound")) {
            std::optional<std::vector<float>> samples;
            try {
                samples = analysers.audioSamples(contents, VideoAnalyzer::speechWindow);
            } catch (const std::exception&) {
                samples.reset();
            }
            if (samples) {
                StageClock::add("audio decode", since);
                try {
                    speech = useTranscriber && analysers.transcribe
                                 ? analysers.transcribe(*samples)
                                 : analysers.detectSpeech(*samples);
                } catch (const std::exception&) {
                    speech = SpeechResult();
                }
                StageClock::add("speech", since);
            }
        }
    }

    VideoHints hints;
    hints.hasSpeech = speech.hasSpeech;
    hints.transcript = speech.text;
    hints.language = speech.language;
    hints.framesWithFace = facts.framesWithFace;
    hints.largestFace = VideoHints::finiteShare(facts.largestFace);
    hints.screenText = facts.screenText;
    file.hints = hints;

    const RgbaImage* frame =
        facts.frames.empty() ? nullptr : &facts.frames[facts.frames.size() / 2];
    std::optional<RgbaImage> thumbnail;
    if (frame) {
        try {
            thumbnail = analysers.scaled(*frame, thumbnailSide);
        } catch (const std::exception&) {
            thumbnail.reset();
        }
    }

    VideoType type =
        Categorizer::confidentSpeechType(hints).value_or(Categorizer::fallbackVideoType(hints));

    std::optional<Label> described;
    if (useDescriber && analysers.describeVideo && facts.triptych) {
        try {
            described = analysers.describeVideo(*facts.triptych, hints);
        } catch (const std::exception&) {
            described.reset(); // the rules and the classifier decide instead
        }
    }

    // The middle frame is embedded at most once. The built-in classifier's embedding is part of
    // its "vision" step (a hung image encoder there switches off "vision", as any hung
    // classifier would); the custom folders embed under "clip" only when "vision" did not.
    std::optional<ClipMatcher::Vector> embedding;
    bool embedded = false;
    if (described) {
        type = videoTypeFromRawValue(described->category).value_or(type);
        file.words = described->words;
        file.label = std::move(described);
    } else {
        watch.beginStep(id, "vision");
        std::vector<std::string> words;
        if (!hints.transcript.empty()) {
            words = Slug::words(hints.transcript);
            if (words.size() > maxTranscriptWords)
                words.resize(maxTranscriptWords);
        } else if (frame && !watch.isOff("vision")) {
            if (analysers.hasClip()) {
                embedding = analysers.embedding(*frame);
                embedded = true;
            }
            try {
                words = VisionRules::visionWords(
                    analysers.classify(*frame, embedding ? &*embedding : nullptr));
            } catch (const std::exception&) {
                words.clear();
            }
        }

        Label label;
        label.category = std::string(rawValue(type));
        label.words = words;
        label.source = Label::Source::rule;
        file.words = std::move(words);
        file.label = std::move(label);
    }
    file.category = Category::video(type);

    // CLIP never gives a video a theme, only a custom folder; the label keeps the video type.
    if (!customFolders.empty() && frame && analysers.hasClip() && !watch.isOff("clip")) {
        if (!embedded) {
            watch.beginStep(id, "clip");
            embedding = analysers.embedding(*frame);
        }
        if (embedding) {
            try {
                if (std::optional<std::string> name =
                        analysers.bestFolder(*embedding, customFolders))
                    file.category = Category::custom(std::move(*name));
            } catch (const std::exception&) {
                // The video type stays.
            }
        }
    }

    if (facts.triptych) {
        try {
            pending.triptych = analysers.jpegData(*facts.triptych, stripQuality);
        } catch (const std::exception&) {
            pending.triptych.reset();
        }
    }
    return thumbnail;
}

} // namespace quorrel
