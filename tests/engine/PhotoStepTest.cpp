#include "engine/PhotoStep.h"

#include "engine/StepFakes.h"

#include <gtest/gtest.h>

using namespace quorrel;
using quorrel::testing::StepFakes;
using Steps = std::map<std::string, std::int64_t>;
using Words = std::vector<std::string>;

namespace {

MediaItem photoItem(bool screenshot = false) {
    MediaItem item;
    item.id = 7;
    item.url = "/photos/Summer Trip 2024.jpg";
    item.kind = MediaKind::photo;
    item.isScreenshot = screenshot;
    return item;
}

struct Outcome {
    SortedFile file;
    std::optional<RgbaImage> thumbnail;
};

Outcome run(StepFakes& fakes, bool screenshot = false, std::vector<std::string> folders = {},
            bool useDescriber = false) {
    const MediaItem item = photoItem(screenshot);
    SortedFile file(item.id, item.url, 0, MediaKind::photo, Date{}, Category::theme(Theme::other),
                    {});
    const StepAnalysers analysers = fakes.analysers();
    auto thumbnail =
        analyzePhoto(file, item, item.url, folders, fakes.watch, analysers, useDescriber);
    return {std::move(file), std::move(thumbnail)};
}

void expectLabel(const SortedFile& file, const std::string& category, Label::Source source) {
    ASSERT_TRUE(file.label);
    EXPECT_EQ(file.label->category, category);
    EXPECT_EQ(file.label->words, file.words);
    EXPECT_EQ(file.label->source, source);
    EXPECT_FALSE(file.label->raw);
    EXPECT_FALSE(file.label->modelCategory);
}

const Words nameWords{"summer", "trip", "2024"};

} // namespace

TEST(PhotoStep, ScreenshotWordsFromItsText) {
    struct Case {
        const char* what;
        bool readable;
        std::string text;
        Words words;
    };
    const std::vector<Case> cases{
        {"eight words keep five",
         true,
         "Meeting notes for the Q3 budget review today",
         {"meeting", "notes", "for", "the", "q3"}},
        {"no text gives screenshot", true, "", {"screenshot"}},
        {"unreadable picture gives screenshot", false, "anything", {"screenshot"}},
    };
    for (const Case& c : cases) {
        StepFakes fakes;
        if (!c.readable)
            fakes.photo.reset();
        fakes.screenText = c.text;
        const Outcome out = run(fakes, true);
        EXPECT_EQ(out.file.category, Category::screenshots()) << c.what;
        EXPECT_EQ(out.file.words, c.words) << c.what;
        expectLabel(out.file, "Screenshots", Label::Source::rule);
        EXPECT_EQ(out.thumbnail.has_value(), c.readable) << c.what;
        EXPECT_EQ(fakes.called("text2"), c.readable) << c.what;
        EXPECT_FALSE(fakes.called("classify")) << c.what;
        EXPECT_EQ(fakes.stepCounts(), (Steps{{"decode", 1}, {"text", 1}})) << c.what;
    }
}

TEST(PhotoStep, PictureReadOnceAt768AndThumbnailAt256) {
    StepFakes fakes;
    fakes.withClip = true;
    const Outcome out = run(fakes);
    ASSERT_TRUE(out.thumbnail);
    EXPECT_EQ(out.thumbnail->width, 256);
    EXPECT_EQ(fakes.scaledWidths, std::vector<int>{768});
    // Every model works on the 768-pixel copy, each under its own step.
    EXPECT_EQ(fakes.calls,
              (std::vector<std::string>{"thumbnail768@decode", "scaled256@decode", "embed@clip",
                                        "classify@vision", "bestTheme@vision"}));
    EXPECT_EQ(fakes.embeddedWidths, std::vector<int>{768});
    EXPECT_EQ(fakes.classifiedWidths, std::vector<int>{768});
    EXPECT_EQ(fakes.stepCounts(), (Steps{{"decode", 1}, {"clip", 1}, {"vision", 1}}));
}

TEST(PhotoStep, ThemeAndWordsWithAndWithoutClip) {
    struct Case {
        const char* what;
        bool clip;
        bool embedFails;
        std::vector<ImageClassifier::Observation> observations;
        Theme theme;
        Words words;
        bool embeddingGiven;
    };
    const std::vector<Case> cases{
        {"classifier theme and words",
         false,
         false,
         {{"dog", 0.9f}, {"grass", 0.3f}},
         Theme::nature,
         {"dog", "grass"},
         false},
        {"classifier sees nothing: other, name words",
         false,
         false,
         {},
         Theme::other,
         nameWords,
         false},
        {"CLIP's theme wins over the classifier's; words still from it",
         true,
         false,
         {{"dog", 0.9f}},
         Theme::travel,
         {"dog"},
         true},
        {"embedded but no confident words: words stay empty",
         true,
         false,
         {{"dog", 0.2f}},
         Theme::travel,
         {},
         true},
        {"failed embedding drops CLIP for this photo",
         true,
         true,
         {{"pizza", 0.6f}},
         Theme::food,
         {"pizza"},
         false},
    };
    for (const Case& c : cases) {
        StepFakes fakes;
        fakes.withClip = c.clip;
        fakes.embedFails = c.embedFails;
        fakes.observations = c.observations;
        const Outcome out = run(fakes);
        EXPECT_EQ(out.file.category, Category::theme(c.theme)) << c.what;
        EXPECT_EQ(out.file.words, c.words) << c.what;
        expectLabel(out.file, std::string(rawValue(c.theme)), Label::Source::clip);
        ASSERT_EQ(fakes.classifiedWith.size(), 1u) << c.what;
        EXPECT_EQ(fakes.classifiedWith[0] != nullptr, c.embeddingGiven) << c.what;
        EXPECT_EQ(fakes.stepCounts().contains("clip"), c.clip) << c.what;
    }
}

TEST(PhotoStep, CustomFoldersComeFromClipOnly) {
    struct Case {
        const char* what;
        bool clip;
        std::optional<std::string> folder;
        Category expected;
    };
    const std::vector<Case> cases{
        {"CLIP picks a folder", true, "Beach days", Category::custom("Beach days")},
        {"below the folder threshold: Other, not a theme", true, std::nullopt,
         Category::theme(Theme::other)},
        {"no CLIP: Other whatever the classifier sees", false, "Beach days",
         Category::theme(Theme::other)},
    };
    for (const Case& c : cases) {
        StepFakes fakes;
        fakes.withClip = c.clip;
        fakes.folder = c.folder;
        fakes.observations = {{"beach", 0.9f}};
        const Outcome out = run(fakes, false, {"Beach days", "Receipts"});
        EXPECT_EQ(out.file.category, c.expected) << c.what;
        EXPECT_EQ(out.file.words, Words{"beach"}) << c.what;
        expectLabel(out.file, c.expected.folderName(), Label::Source::clip);
        EXPECT_FALSE(fakes.called("bestTheme")) << c.what;
    }
}

TEST(PhotoStep, SwitchedOffSteps) {
    {
        // "decode" off: nothing is read; a photo keeps Other with its name's words and no label.
        StepFakes fakes;
        fakes.withClip = true;
        fakes.watch.switchOff("decode");
        const Outcome out = run(fakes);
        EXPECT_TRUE(fakes.calls.empty());
        EXPECT_EQ(out.file.category, Category::theme(Theme::other));
        EXPECT_EQ(out.file.words, nameWords);
        EXPECT_FALSE(out.file.label);
        EXPECT_FALSE(out.thumbnail);
        EXPECT_EQ(fakes.stepCounts(), (Steps{{"decode", 1}}));
    }
    {
        // A photo that cannot be read: the same.
        StepFakes fakes;
        fakes.photo.reset();
        const Outcome out = run(fakes);
        EXPECT_EQ(out.file.words, nameWords);
        EXPECT_FALSE(out.file.label);
        EXPECT_FALSE(out.thumbnail);
    }
    {
        // "clip" off: tested, not begun; the classifier decides.
        StepFakes fakes;
        fakes.withClip = true;
        fakes.watch.switchOff("clip");
        fakes.observations = {{"laptop", 0.8f}};
        const Outcome out = run(fakes);
        EXPECT_FALSE(fakes.called("embed"));
        EXPECT_EQ(out.file.category, Category::theme(Theme::work));
        EXPECT_EQ(fakes.stepCounts(), (Steps{{"decode", 1}, {"vision", 1}}));
    }
    {
        // "vision" off: begun, no observations; without CLIP the name's words stand in.
        StepFakes fakes;
        fakes.watch.switchOff("vision");
        fakes.observations = {{"laptop", 0.8f}};
        const Outcome out = run(fakes);
        EXPECT_FALSE(fakes.called("classify"));
        EXPECT_EQ(out.file.category, Category::theme(Theme::other));
        EXPECT_EQ(out.file.words, nameWords);
        EXPECT_EQ(fakes.stepCounts(), (Steps{{"decode", 1}, {"vision", 1}}));
    }
    {
        // A screenshot with "decode" off still goes to Screenshots.
        StepFakes fakes;
        fakes.watch.switchOff("decode");
        const Outcome out = run(fakes, true);
        EXPECT_EQ(out.file.category, Category::screenshots());
        EXPECT_EQ(out.file.words, Words{"screenshot"});
        EXPECT_FALSE(fakes.called("text2"));
    }
}

TEST(PhotoStep, DescriberRoadOnlyWhenSwitchedOn) {
    const auto describedAs = [](std::string category) {
        Label label;
        label.category = std::move(category);
        label.words = {"sandy", "beach"};
        label.source = Label::Source::vlm;
        return label;
    };
    struct Case {
        const char* what;
        std::string category;
        bool useDescriber;
        Category expected;
        bool described;
    };
    const std::vector<Case> cases{
        {"a theme title", "Travel", true, Category::theme(Theme::travel), true},
        {"a custom folder, named exactly", "Beach days", true, Category::custom("Beach days"),
         true},
        {"a folder named otherwise is no folder", "beach days", true, Category::theme(Theme::other),
         true},
        {"a failed call falls back to the classifier", "fail", true, Category::theme(Theme::other),
         false},
        {"switch off: never asked", "Travel", false, Category::theme(Theme::other), false},
    };
    for (const Case& c : cases) {
        StepFakes fakes;
        fakes.described = describedAs(c.category);
        fakes.observations = {{"sand", 0.9f}};
        const Outcome out = run(fakes, false, {"Beach days"}, c.useDescriber);
        EXPECT_EQ(out.file.category, c.expected) << c.what;
        EXPECT_EQ(fakes.called("describePhoto"), c.useDescriber) << c.what;
        EXPECT_EQ(fakes.called("classify"), !c.described) << c.what;
        ASSERT_TRUE(out.file.label) << c.what;
        EXPECT_EQ(out.file.label->source, c.described ? Label::Source::vlm : Label::Source::clip)
            << c.what;
        EXPECT_EQ(out.file.words, (c.described ? Words{"sandy", "beach"} : Words{"sand"}))
            << c.what;
        EXPECT_TRUE(out.thumbnail) << c.what;
    }
}
