#include "analysis/Describer.h"

#include "analysis/AnalysisFakes.h"
#include "analysis/ClipMatcher.h"
#include "analysis/DescriberPrompts.h"
#include "runtime/ClipCompiler.h"
#include "runtime/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorrel {
namespace {

using testing::ScriptedModel;
using Source = Label::Source;
using Words = std::vector<std::string>;

const std::string themePrompt = LabelFormat::photoPrompt(LabelFormat::themeChoices());

RgbaImage picture(int width = 40, int height = 30) {
    RgbaImage image(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7) % 251);
    return image;
}

Describer describer(const std::shared_ptr<ScriptedModel>& model,
                    std::shared_ptr<const ClipMatcher> clip = nullptr) {
    return Describer(model, std::move(clip));
}

TEST(Describer, AcceptsAUsableFirstReply) {
    const auto model = ScriptedModel::replying(
        {R"({"category": "travel", "description": "Old town street at night"})"});
    const Label label = describer(model).describePhoto(picture(), {});
    EXPECT_EQ(label.category, "Travel");
    EXPECT_EQ(label.modelCategory, "Travel");
    EXPECT_EQ(label.words, (Words{"old", "town", "street", "at", "night"}));
    EXPECT_EQ(label.source, Source::vlm);
    EXPECT_EQ(label.raw, R"({"category": "travel", "description": "Old town street at night"})");
    const auto calls = model->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].prompt, themePrompt);
    EXPECT_EQ(calls[0].maxSide, 336);
    EXPECT_FALSE(calls[0].limit);
    EXPECT_EQ(calls[0].width, 40);
}

TEST(Describer, RetriesAndFallsBack) {
    struct Case {
        std::string name;
        std::string first;
        std::string second;
        std::string category;
        Words words;
        Source source;
    };
    const std::vector<Case> cases = {
        {"one word, then a good retry", R"({"category": "Work", "description": "desk"})",
         R"({"category": "Work", "description": "standing desk setup"})", "Work",
         Words{"standing", "desk", "setup"}, Source::vlmRetry},
        {"both short: the first reply's category and words",
         R"({"category": "Work", "description": "desk"})", "Hobby | guitar", "Work", Words{"desk"},
         Source::vlmRetry},
        {"only the retry names a category", "a photo, I think",
         R"({"category": "Hobby", "description": "guitar"})", "Hobby", Words{"guitar"},
         Source::vlmRetry},
        {"a category without words: words from the first reply's last part", "Travel |", "??",
         "Travel", Words{}, Source::vlmRetry},
        {"nothing parses and no CLIP: Other, words from the first reply",
         "I see | a red bicycle leaning on a wall today", "sorry", "Other",
         Words{"a", "red", "bicycle", "leaning", "on", "a"}, Source::clip},
        {"words that copy the prompt are never accepted and dropped",
         R"({"category": "Travel", "description": "trips and cities landmarks"})",
         R"({"category": "Travel", "description": "trips and cities landmarks"})", "Travel",
         Words{}, Source::vlmRetry},
        {"fallback words that copy the prompt are dropped", "no | classify this photo from", "no",
         "Other", Words{}, Source::clip},
    };
    for (const Case& c : cases) {
        const auto model = ScriptedModel::replying({c.first, c.second});
        const Label label = describer(model).describePhoto(picture(), {});
        EXPECT_EQ(label.category, c.category) << c.name;
        EXPECT_EQ(label.words, c.words) << c.name;
        EXPECT_EQ(label.source, c.source) << c.name;
        EXPECT_EQ(label.raw, c.second) << c.name;
        const auto calls = model->calls();
        ASSERT_EQ(calls.size(), 2u) << c.name;
        EXPECT_EQ(calls[1].prompt, LabelFormat::retryPrompt(themePrompt, c.first)) << c.name;
        EXPECT_EQ(calls[1].maxSide, 336);
    }
}

TEST(Describer, ThemeWordsOverruleTheModelsTheme) {
    const auto model =
        ScriptedModel::replying({R"({"category": "Spaces", "description": "cat on a sofa"})"});
    const Label label = describer(model).describePhoto(picture(), {});
    EXPECT_EQ(label.category, "Nature");
    EXPECT_EQ(label.modelCategory, "Spaces");
}

TEST(Describer, CustomFoldersAreTheChoices) {
    const std::vector<std::string> folders = {"Travel plans", "Dogs"};
    const auto model =
        ScriptedModel::replying({R"({"category": "dogs", "description": "puppy in the park"})"});
    const Label label = describer(model).describePhoto(picture(), folders);
    EXPECT_EQ(label.category, "Dogs");
    EXPECT_EQ(label.source, Source::vlm);
    EXPECT_EQ(model->calls().at(0).prompt,
              LabelFormat::photoPrompt(LabelFormat::folderChoices(folders)));

    // A theme title is no choice among folders, and no theme rule applies.
    const auto other = ScriptedModel::replying({"Nature | cat in the garden", "Nature"});
    const Label fallback = describer(other).describePhoto(picture(), folders);
    EXPECT_EQ(fallback.category, "Other");
    EXPECT_EQ(fallback.source, Source::clip);
    EXPECT_EQ(fallback.words, (Words{"cat", "in", "the", "garden"}));
}

TEST(Describer, OnlyTheFirstModelFailureFails) {
    const auto failing = std::make_shared<ScriptedModel>(
        [](const std::string&, const RgbaImage&) -> std::string { throw Error("model down"); });
    EXPECT_THROW(describer(failing).describePhoto(picture(), {}), Error);
    EXPECT_THROW(describer(failing).describeVideo(picture(), {}), Error);

    auto calls = std::make_shared<std::atomic<int>>(0);
    const auto retryFails =
        std::make_shared<ScriptedModel>([calls](const std::string&, const RgbaImage&) {
            if ((*calls)++ > 0)
                throw Error("model down");
            return std::string("Food & cafés | cake");
        });
    const Label label = describer(retryFails).describePhoto(picture(), {});
    EXPECT_EQ(label.category, "Food & cafés");
    EXPECT_EQ(label.words, (Words{"cake"}));
    EXPECT_EQ(label.source, Source::vlmRetry);
    EXPECT_EQ(label.raw, "");
}

TEST(Describer, VideoTypeFollowsTheSpeech) {
    struct Case {
        bool speech;
        std::string reply;
        std::string category;
        Words words;
        std::optional<std::string> modelCategory;
    };
    const std::vector<Case> cases = {
        {false, R"({"type": "Talking head", "description": "waves on rocks"})", "B-roll",
         Words{"waves", "on", "rocks"}, "Talking head"},
        {true, R"({"type": "talking head", "description": "pasta recipe tips"})", "Talking head",
         Words{"pasta", "recipe", "tips"}, "Talking head"},
        {true, R"({"type": "B-roll", "description": "city at night"})", "Voiceover",
         Words{"city", "at", "night"}, "B-roll"},
        {true, "no idea", "Voiceover", Words{"today", "we", "make", "fresh", "pasta", "at"},
         std::nullopt},
        {true, R"({"type": "Voiceover", "description": "pasta"})", "Voiceover",
         Words{"today", "we", "make", "fresh", "pasta", "at"}, "Voiceover"},
        {false, "no idea", "B-roll", Words{}, std::nullopt},
    };
    for (const Case& c : cases) {
        VideoHints hints;
        hints.hasSpeech = c.speech;
        hints.transcript = "Today we make fresh pasta at home, the easy way";
        const auto model = ScriptedModel::replying({c.reply});
        const Label label = describer(model).describeVideo(picture(300, 100), hints);
        EXPECT_EQ(label.category, c.category) << c.reply;
        EXPECT_EQ(label.words, c.words) << c.reply;
        EXPECT_EQ(label.modelCategory, c.modelCategory) << c.reply;
        EXPECT_EQ(label.raw, c.reply);
        const auto calls = model->calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].prompt, LabelFormat::videoPrompt(hints));
        EXPECT_EQ(calls[0].maxSide, 672);
        EXPECT_EQ(calls[0].width, 300);
    }
}

TEST(Describer, SheetEntriesAndSinglePhotoFallbacks) {
    const std::string sheet = R"([{"n": 1, "category": "Travel", "description": "harbour boats"},
                                  {"n": 3, "category": "Work", "description": "laptop desk"}])";
    auto calls = std::make_shared<std::atomic<int>>(0);
    const auto model = std::make_shared<ScriptedModel>(
        [sheet, calls](const std::string& prompt, const RgbaImage& image) -> std::string {
            ++*calls;
            if (prompt.rfind("This image shows", 0) == 0)
                return sheet;
            if (image.width == 20) // photo 2 on its own
                return R"({"category": "Hobby", "description": "chess board pieces"})";
            throw Error("model down"); // photo 4 on its own
        });
    const std::vector<RgbaImage> images = {picture(10, 10), picture(20, 10), picture(30, 10),
                                           picture(40, 10)};
    const auto labels = describer(model).describePhotoSheet(images);
    ASSERT_EQ(labels.size(), 4u);
    ASSERT_TRUE(labels[0] && labels[1] && labels[2]);
    EXPECT_EQ(labels[0]->category, "Travel");
    EXPECT_EQ(labels[0]->words, (Words{"harbour", "boats"}));
    EXPECT_EQ(labels[0]->raw, sheet);
    EXPECT_EQ(labels[1]->category, "Hobby");
    EXPECT_EQ(labels[1]->source, Source::vlm);
    EXPECT_EQ(labels[2]->category, "Work");
    EXPECT_FALSE(labels[3]);

    const auto first = model->calls().at(0);
    EXPECT_EQ(first.prompt, LabelFormat::sheetPrompt(4, LabelFormat::themeChoices()));
    EXPECT_EQ(first.maxSide, 672);
    EXPECT_GT(first.width, 336); // the grid, two cells wide

    EXPECT_TRUE(describer(model).describePhotoSheet({}).empty());
}

TEST(Describer, CallableFromSeveralThreads) {
    const auto model = ScriptedModel::replying({R"({"category": "Work", "description": "a b c"})"});
    const Describer shared = describer(model);
    std::vector<std::thread> threads;
    std::atomic<int> work{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 10; ++k)
                work += shared.describePhoto(picture(), {}).category == "Work";
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(work, 40);
    EXPECT_EQ(model->calls().size(), 40u);
}

// The tiny CLIP checkpoint with theme k along axis k, so an image ranks the themes by its own
// vector's first ten values.
std::shared_ptr<ClipMatcher> tinyClip(const std::filesystem::path& folder) {
    const auto compiled = ClipCompiler::compilePackage(testing::copyTinyPackage(folder), folder);
    ClipMatcher::Embeddings themes;
    std::size_t k = 0;
    for (const Theme theme : allThemes) {
        if (theme == Theme::other)
            continue;
        std::vector<float> axis(12, 0.0f);
        axis[k++] = 1.0f;
        themes[std::string(clipPrompts(theme)[0])] = axis;
    }
    const auto fixtures = testing::clipFixtures() / "tokenizer";
    auto tokenizer =
        std::make_shared<const CLIPTokenizer>(fixtures / "vocab.json", fixtures / "merges.txt");
    auto matcher = std::make_shared<ClipMatcher>(compiled.at(0), compiled.at(1),
                                                 std::move(tokenizer), std::move(themes));
    matcher->setFolderThreshold(-1.0f); // any folder is good enough
    return matcher;
}

TEST(Describer, ClipRanksThemesAndPicksFallbacks) {
    const testing::TemporaryFolder folder;
    const auto clip = tinyClip(folder.path());
    const RgbaImage image = picture(32, 32);
    const auto scores = clip->themeScores(clip->embed(image));
    ASSERT_EQ(scores.size(), 10u);

    // Neither reply names a category: CLIP's first theme.
    const Label fallback =
        describer(ScriptedModel::replying({"hmm", "hmm"}), clip).describePhoto(image, {});
    EXPECT_EQ(fallback.source, Source::clip);
    EXPECT_EQ(fallback.category, rawValue(scores[0].theme));

    // A theme CLIP ranks below its first three gives way to CLIP's first.
    const std::string low(rawValue(scores[5].theme));
    const Label overruled =
        describer(ScriptedModel::replying(
                      {R"({"category": ")" + low + R"(", "description": "plain grey square"})"}),
                  clip)
            .describePhoto(image, {});
    EXPECT_EQ(overruled.source, Source::vlm);
    EXPECT_EQ(overruled.modelCategory, low);
    EXPECT_EQ(overruled.category, rawValue(scores[0].theme));

    // With custom folders the fallback is CLIP's best folder.
    const std::vector<std::string> folders = {"Dogs", "Receipts", "Sunsets"};
    const Label best =
        describer(ScriptedModel::replying({"hmm", "hmm"}), clip).describePhoto(image, folders);
    EXPECT_EQ(best.source, Source::clip);
    EXPECT_EQ(best.category, clip->bestFolder(image, folders).value().name);
}

} // namespace
} // namespace quorrel
