#include "engine/VideoStep.h"

#include "engine/StageClock.h"
#include "engine/StepFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include <unistd.h>

using namespace quorrel;
using quorrel::testing::picture;
using quorrel::testing::StepFakes;
using Steps = std::map<std::string, std::int64_t>;
using Words = std::vector<std::string>;

namespace {

const Date scanDate = Date(std::chrono::seconds(1'600'000'000));

struct Outcome {
    SortEnginePending pending;
    std::optional<RgbaImage> thumbnail;
};

Outcome run(StepFakes& fakes, std::vector<std::string> folders = {}, bool useDescriber = false,
            bool useTranscriber = false) {
    SortedFile file(fakes.id, "/clips/Morning Run.mp4", 0, MediaKind::video, scanDate,
                    Category::theme(Theme::other), {});
    Outcome out{SortEnginePending{std::move(file), std::vector<std::uint8_t>{1, 2, 3}},
                std::nullopt};
    const StepAnalysers analysers = fakes.analysers();
    out.thumbnail = analyzeVideo(out.pending, out.pending.file.original, folders, fakes.watch,
                                 analysers, useDescriber, useTranscriber);
    return out;
}

// Three frames of widths 100, 200, 300, sound, a strip.
VideoFacts threeFrames() {
    VideoFacts facts;
    facts.duration = 12;
    facts.hasAudio = true;
    facts.frames = {picture(100), picture(200), picture(300)};
    facts.triptych = picture(900);
    return facts;
}

SpeechResult speaking() {
    SpeechResult speech;
    speech.hasSpeech = true;
    speech.speechFraction = 0.8;
    return speech;
}

std::int64_t stageCount(const std::string& stage) {
    const auto totals = StageClock::totals();
    const auto found = totals.find(stage);
    return found == totals.end() ? 0 : found->second.count;
}

} // namespace

TEST(VideoStep, TypeFromSpeechAndFaces) {
    struct Case {
        const char* what;
        bool hasAudio;
        bool speech;
        std::int64_t faceFrames;
        double largestFace;
        VideoType expected;
    };
    const std::vector<Case> cases{
        {"no sound track", false, true, 3, 0.3, VideoType::broll},
        {"sound without speech", true, false, 3, 0.3, VideoType::broll},
        {"speech, two face frames, large face", true, true, 2, 0.05, VideoType::talkingHead},
        {"speech, small face", true, true, 2, 0.02, VideoType::voiceover},
        {"speech, one face frame", true, true, 1, 0.5, VideoType::voiceover},
        {"speech, face share not measurable", true, true, 3,
         std::numeric_limits<double>::quiet_NaN(), VideoType::voiceover},
    };
    for (const Case& c : cases) {
        StepFakes fakes;
        fakes.facts = threeFrames();
        fakes.facts.hasAudio = c.hasAudio;
        fakes.facts.framesWithFace = c.faceFrames;
        fakes.facts.largestFace = c.largestFace;
        fakes.facts.screenText = "OPEN DAILY";
        if (c.speech)
            fakes.speech = speaking();
        const Outcome out = run(fakes);
        const SortedFile& file = out.pending.file;
        EXPECT_EQ(file.category, Category::video(c.expected)) << c.what;
        ASSERT_TRUE(file.label) << c.what;
        EXPECT_EQ(file.label->category, rawValue(c.expected)) << c.what;
        EXPECT_EQ(file.label->source, Label::Source::rule) << c.what;
        ASSERT_TRUE(file.hints) << c.what;
        EXPECT_EQ(file.hints->hasSpeech, c.speech && c.hasAudio) << c.what;
        EXPECT_EQ(file.hints->transcript, "") << c.what;
        EXPECT_FALSE(file.hints->language) << c.what;
        EXPECT_EQ(file.hints->framesWithFace, c.faceFrames) << c.what;
        EXPECT_EQ(file.hints->largestFace, std::isfinite(c.largestFace) ? c.largestFace : 0.0)
            << c.what;
        EXPECT_EQ(file.hints->screenText, "OPEN DAILY") << c.what;
        EXPECT_EQ(fakes.called("samples25"), c.hasAudio) << c.what;
    }
}

TEST(VideoStep, MiddleFrameGivesThumbnailAndWordsAndStripIsEncoded) {
    struct Case {
        std::size_t frames;
        int middleWidth;
    };
    for (const Case& c : {Case{3, 200}, Case{2, 200}, Case{1, 100}}) {
        StepFakes fakes;
        fakes.facts = threeFrames();
        fakes.facts.frames.resize(c.frames);
        fakes.observations = {{"dog", 0.9f}, {"grass", 0.4f}, {"sky", 0.2f}};
        const Outcome out = run(fakes);
        ASSERT_TRUE(out.thumbnail);
        EXPECT_EQ(out.thumbnail->width, 256);
        EXPECT_EQ(fakes.scaledWidths, std::vector<int>{c.middleWidth});
        EXPECT_EQ(fakes.classifiedWidths, std::vector<int>{c.middleWidth});
        EXPECT_EQ(out.pending.file.words, (Words{"dog", "grass"}));
        EXPECT_EQ(out.pending.triptych, (std::vector<std::uint8_t>{0xff, 0xd8}));
        EXPECT_EQ(fakes.jpegQualities, std::vector<double>{0.85});
    }
    {
        // No frame: no thumbnail, no words, no classifier; no strip: none kept.
        StepFakes fakes;
        fakes.facts = threeFrames();
        fakes.facts.frames.clear();
        fakes.facts.triptych.reset();
        fakes.observations = {{"dog", 0.9f}};
        const Outcome out = run(fakes);
        EXPECT_FALSE(out.thumbnail);
        EXPECT_TRUE(out.pending.file.words.empty());
        EXPECT_FALSE(fakes.called("classify"));
        EXPECT_FALSE(out.pending.triptych);
        ASSERT_TRUE(out.pending.file.label);
        EXPECT_TRUE(out.pending.file.label->words.empty());
    }
    {
        // A strip that does not encode is absent.
        StepFakes fakes;
        fakes.facts = threeFrames();
        fakes.jpeg.reset();
        EXPECT_FALSE(run(fakes).pending.triptych);
    }
}

TEST(VideoStep, TranscriptWordsComeFirst) {
    StepFakes fakes;
    fakes.facts = threeFrames();
    fakes.speech = speaking();
    fakes.speech.text = "So today we are going to build a small wooden boat";
    fakes.speech.language = "en";
    fakes.observations = {{"dog", 0.9f}};
    const Outcome out = run(fakes);
    EXPECT_EQ(out.pending.file.words, (Words{"so", "today", "we", "are", "going", "to"}));
    EXPECT_FALSE(fakes.called("classify"));
    EXPECT_EQ(out.pending.file.hints->language, std::optional<std::string>("en"));
}

TEST(VideoStep, UnreadableOrSwitchedOffFramesKeepTheNameOnly) {
    for (const bool switchedOff : {false, true}) {
        StepFakes fakes;
        fakes.videoFails = true;
        if (switchedOff)
            fakes.watch.switchOff("video frames");
        const Outcome out = run(fakes);
        const SortedFile& file = out.pending.file;
        EXPECT_EQ(file.category, Category::video(VideoType::broll));
        EXPECT_EQ(file.words, (Words{"morning", "run"}));
        EXPECT_FALSE(file.label);
        EXPECT_FALSE(file.hints);
        EXPECT_EQ(file.date, scanDate);
        EXPECT_FALSE(out.pending.triptych);
        EXPECT_FALSE(out.thumbnail);
        EXPECT_EQ(fakes.called("video512"), !switchedOff);
        EXPECT_EQ(fakes.stepCounts(), switchedOff ? Steps{} : (Steps{{"video frames", 1}}));
    }
}

TEST(VideoStep, CreationDateReplacesTheScanDate) {
    StepFakes fakes;
    fakes.facts = threeFrames();
    fakes.facts.creationDate = Date(std::chrono::seconds(1'700'000'000));
    EXPECT_EQ(run(fakes).pending.file.date, Date(std::chrono::seconds(1'700'000'000)));
}

TEST(VideoStep, SoundStepAndStages) {
    struct Case {
        const char* what;
        bool soundOff;
        bool soundFails;
        bool decodeStage;
        bool speechStage;
        Steps steps;
    };
    const std::vector<Case> cases{
        {"sound read",
         false,
         false,
         true,
         true,
         {{"video frames", 1}, {"video sound", 1}, {"vision", 1}}},
        {"sound unreadable: no speech, no stage",
         false,
         true,
         false,
         false,
         {{"video frames", 1}, {"video sound", 1}, {"vision", 1}}},
        {"sound off: not begun", true, false, false, false, {{"video frames", 1}, {"vision", 1}}},
    };
    for (const Case& c : cases) {
        StepFakes fakes;
        fakes.facts = threeFrames();
        fakes.speech = speaking();
        fakes.soundFails = c.soundFails;
        if (c.soundOff)
            fakes.watch.switchOff("video sound");
        const std::int64_t frames = stageCount("video frames, faces, text");
        const std::int64_t decode = stageCount("audio decode");
        const std::int64_t speech = stageCount("speech");
        const Outcome out = run(fakes);
        EXPECT_EQ(stageCount("video frames, faces, text"), frames + 1) << c.what;
        EXPECT_EQ(stageCount("audio decode"), decode + (c.decodeStage ? 1 : 0)) << c.what;
        EXPECT_EQ(stageCount("speech"), speech + (c.speechStage ? 1 : 0)) << c.what;
        EXPECT_EQ(out.pending.file.hints->hasSpeech, c.speechStage) << c.what;
        EXPECT_EQ(fakes.called("samples25"), !c.soundOff) << c.what;
        if (fakes.called("samples25")) {
            EXPECT_EQ(fakes.calls[1], "samples25@video sound") << c.what;
        }
        EXPECT_EQ(fakes.stepCounts(), c.steps) << c.what;
    }
}

// The frame is embedded at most once. The classifier's embedding belongs to "vision", so a hung
// image encoder there switches off "vision" and never "clip"; custom folders reuse that vector,
// and embed under "clip" themselves only when "vision" did not run.
TEST(VideoStep, TheClassifierEmbedsUnderVisionAndFoldersUnderClip) {
    const std::optional<std::string> runs = "Runs";
    const Category broll = Category::video(VideoType::broll);
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::optional<std::string> folder; // bestFolder's answer
        std::string off;                   // a step switched off before the clip, or ""
        Category expected;
        std::string embeddedIn; // the step the one embedding ran in, or ""
        bool folderAsked;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"frame matches a folder",      {"Runs", "Cooking"}, runs, "", Category::custom("Runs"), "vision", true},
        {"no folder passes",            {"Runs"}, std::nullopt,    "", broll, "vision", true},
        {"no folders: never a theme",   {}, runs,                  "", broll, "vision", false},
        {"clip off: classifier embeds", {"Runs"}, runs,        "clip", broll, "vision", false},
        {"vision off: folders embed",   {"Runs"}, runs,      "vision", Category::custom("Runs"), "clip", true},
        {"vision off, no folders",      {}, runs,            "vision", broll, "", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        StepFakes fakes;
        fakes.withClip = true;
        fakes.facts = threeFrames();
        fakes.facts.hasAudio = false;
        fakes.folder = c.folder;
        fakes.observations = {{"running", 0.7f}};
        if (!c.off.empty())
            fakes.watch.switchOff(c.off);
        const Outcome out = run(fakes, c.folders);
        const SortedFile& file = out.pending.file;
        EXPECT_EQ(file.category, c.expected) << c.what;
        ASSERT_TRUE(file.label);
        EXPECT_EQ(file.label->category, "B-roll") << c.what;
        const bool classified = c.off != "vision";
        EXPECT_EQ(file.words, classified ? Words{"running"} : Words{}) << c.what;
        EXPECT_FALSE(fakes.called("bestTheme")) << c.what;
        EXPECT_EQ(fakes.called("bestFolder"), c.folderAsked) << c.what;
        ASSERT_EQ(fakes.classifiedWith.size(), classified ? 1u : 0u) << c.what;
        if (classified) {
            EXPECT_NE(fakes.classifiedWith[0], nullptr) << c.what;
        }
        if (!c.embeddedIn.empty()) {
            EXPECT_EQ(fakes.embeddedWidths, std::vector<int>{200}) << c.what;
            EXPECT_EQ(std::count(fakes.calls.begin(), fakes.calls.end(), "embed@" + c.embeddedIn),
                      1)
                << c.what;
        } else {
            EXPECT_FALSE(fakes.called("embed")) << c.what;
        }
        const Steps steps = fakes.stepCounts();
        EXPECT_EQ(steps.contains("clip"), c.embeddedIn == "clip") << c.what;
        EXPECT_EQ(steps.at("vision"), 1) << c.what;
    }
    {
        // A failed embedding leaves the video type in place and is not tried again for folders.
        StepFakes fakes;
        fakes.withClip = true;
        fakes.embedFails = true;
        fakes.facts = threeFrames();
        fakes.folder = "Runs";
        const Outcome out = run(fakes, {"Runs"});
        EXPECT_EQ(out.pending.file.category, Category::video(VideoType::broll));
        EXPECT_FALSE(fakes.called("bestFolder"));
        EXPECT_EQ(fakes.embeddedWidths.size(), 1u);
    }
}

TEST(StageClock, AddCountsFromTheLastCallAndReports) {
    using namespace std::chrono;
    const std::string stage = "stage clock test " + std::to_string(::getpid());
    StageClock::Clock::time_point since = StageClock::Clock::now() - milliseconds(3075);
    StageClock::add(stage, since);
    const StageClock::Clock::time_point afterFirst = since;
    EXPECT_LE(StageClock::Clock::now() - afterFirst, seconds(1)); // `since` moved to now
    // Three more stages of 3.075 s: 12.3 s over 4 files.
    for (int i = 0; i < 3; ++i) {
        since = StageClock::Clock::now() - milliseconds(3075);
        StageClock::add(stage, since);
    }
    const StageClock::Total total = StageClock::totals().at(stage);
    EXPECT_EQ(total.count, 4);
    EXPECT_NEAR(total.seconds, 12.3, 0.05);
    std::optional<std::string> line;
    for (const std::string& text : StageClock::report())
        if (text.rfind(stage, 0) == 0)
            line = text;
    ASSERT_TRUE(line);
    std::string padded = stage;
    padded.resize(std::max<std::size_t>(28, stage.size()), ' ');
    EXPECT_EQ(*line, padded + "    12.3 s over 4 files (3.08 s each)");
}

TEST(StageClock, ConcurrentAddsKeepEveryCount) {
    const std::string stage = "stage clock threads";
    const std::int64_t before = stageCount(stage);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                auto since = StageClock::Clock::now();
                StageClock::add(stage, since);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(stageCount(stage), before + 2000);
}

TEST(VideoStep, TranscriberAndDescriberRoadsOnlyWhenSwitchedOn) {
    SpeechResult transcript = speaking();
    transcript.text = "Welcome back to the kitchen";
    {
        StepFakes fakes;
        fakes.facts = threeFrames();
        fakes.transcript = transcript;
        EXPECT_EQ(run(fakes).pending.file.hints->transcript, "");
        EXPECT_FALSE(fakes.called("transcribe"));
        EXPECT_TRUE(fakes.called("speech"));
    }
    {
        StepFakes fakes;
        fakes.facts = threeFrames();
        fakes.transcript = transcript;
        const Outcome out = run(fakes, {}, false, true);
        EXPECT_FALSE(fakes.called("speech"));
        EXPECT_EQ(out.pending.file.hints->transcript, "Welcome back to the kitchen");
        EXPECT_EQ(out.pending.file.words, (Words{"welcome", "back", "to", "the", "kitchen"}));
    }
    struct Case {
        const char* what;
        std::string category;
        VideoType expected;
        bool described;
    };
    const std::vector<Case> cases{
        {"the label names a type", "Talking head", VideoType::talkingHead, true},
        {"an unknown type keeps the rules' type", "Interview", VideoType::voiceover, true},
        {"a failed call falls back", "fail", VideoType::voiceover, false},
    };
    for (const Case& c : cases) {
        StepFakes fakes;
        fakes.withClip = true;
        fakes.facts = threeFrames();
        fakes.speech = speaking();
        fakes.folder = std::nullopt;
        fakes.observations = {{"kitchen", 0.8f}};
        Label label;
        label.category = c.category;
        label.words = {"cooking", "show"};
        label.source = Label::Source::vlm;
        fakes.described = label;
        const Outcome out = run(fakes, {"Recipes"}, true);
        const SortedFile& file = out.pending.file;
        EXPECT_EQ(file.category, Category::video(c.expected)) << c.what;
        ASSERT_TRUE(file.label) << c.what;
        EXPECT_EQ(file.label->source, c.described ? Label::Source::vlm : Label::Source::rule)
            << c.what;
        EXPECT_EQ(file.words, (c.described ? Words{"cooking", "show"} : Words{"kitchen"}))
            << c.what;
        // The custom folders are still matched by CLIP on the frame.
        EXPECT_TRUE(fakes.called("bestFolder")) << c.what;
        EXPECT_EQ(fakes.called("classify"), !c.described) << c.what;
    }
}
