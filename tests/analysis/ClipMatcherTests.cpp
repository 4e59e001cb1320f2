#include "analysis/ClipMatcher.h"

#include "analysis/ModelStoreError.h"
#include "platform/CorruptFileError.h"
#include "platform/media/ImageDecoder.h"
#include "runtime/ClipCompiler.h"
#include "runtime/ClipTestSupport.h"
#include "runtime/PackedMatrix.h"
#include "runtime/Safetensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace quorrel {
namespace {

using Vector = ClipMatcher::Vector;

// The tiny checkpoint compiled once, and the tiny tokenizer, whose ids fit its vocabulary.
struct TinyModels {
    testing::TemporaryFolder folder;
    std::filesystem::path image;
    std::filesystem::path text;
    std::shared_ptr<const CLIPTokenizer> tokenizer;

    TinyModels() {
        const auto written =
            ClipCompiler::compilePackage(testing::copyTinyPackage(folder.path()), folder.path());
        image = written.at(0);
        text = written.at(1);
        const auto fixtures = testing::clipFixtures() / "tokenizer";
        tokenizer =
            std::make_shared<const CLIPTokenizer>(fixtures / "vocab.json", fixtures / "merges.txt");
    }
};

const TinyModels& tiny() {
    // Destroyed at exit, which removes its folder; nothing reads the files after the tests.
    static const TinyModels models;
    return models;
}

// A unit vector of the model's width (12) along one axis, or a mix of two.
Vector axis(std::size_t i, float weight = 1.0f) {
    Vector v(12, 0.0f);
    v[i] = weight;
    return v;
}

// One shipped vector for the first prompt of every scored theme: theme k points along axis k.
ClipMatcher::Embeddings firstPrompts() {
    ClipMatcher::Embeddings themes;
    std::size_t k = 0;
    for (const Theme theme : allThemes) {
        if (theme != Theme::other) {
            themes[std::string(clipPrompts(theme)[0])] = axis(k++);
        }
    }
    return themes;
}

ClipMatcher withoutText(ClipMatcher::Embeddings themes) {
    return ClipMatcher(tiny().image, std::nullopt, tiny().tokenizer, std::move(themes));
}

TEST(ClipMatcher, EmbedsEveryPromptWithTheTextEncoderWhenNothingIsShipped) {
    const ClipMatcher matcher(tiny().image, tiny().text, tiny().tokenizer, {});
    EXPECT_EQ(matcher.imageInput(), "image");
    EXPECT_EQ(matcher.imageSize(), (std::pair<double, double>{32.0, 32.0}));
    EXPECT_EQ(matcher.textInput(), "input_ids");
    const auto prompts = matcher.themePromptEmbeddings();
    EXPECT_EQ(prompts.size(), 41u);
    for (const auto& [prompt, vector] : prompts) {
        ASSERT_EQ(vector.size(), 12u) << prompt;
        float length = 0.0f;
        for (const float v : vector) {
            length += v * v;
        }
        EXPECT_NEAR(length, 1.0f, 1e-5f) << prompt;
    }
    // A new text is embedded once and then served from the cache.
    const Vector dogs = matcher.embed("a photo of Dogs");
    EXPECT_EQ(matcher.embed("a photo of Dogs"), dogs);
    EXPECT_NE(dogs, matcher.embed("a photo of a cat"));
}

// The text encoder is loaded only while texts are embedded: between them its folder may go
// (nothing holds it), and a hold keeps it over a run of texts.
TEST(ClipMatcher, KeepsTheTextEncoderOnlyWhileTextsAreEmbedded) {
    testing::TemporaryFolder folder;
    const auto text = folder.path() / "text.mlmodelc";
    const auto away = folder.path() / "away.mlmodelc";
    std::filesystem::copy(tiny().text, text, std::filesystem::copy_options::recursive);
    const ClipMatcher matcher(tiny().image, text, tiny().tokenizer, {});
    EXPECT_TRUE(matcher.hasTextModel());
    const Vector dogs = matcher.embed("a photo of Dogs"); // loaded again for it

    std::filesystem::rename(text, away);
    EXPECT_THROW(matcher.embed("a photo of Cats"), ModelFormatError);
    EXPECT_EQ(matcher.embed("a photo of Dogs"), dogs); // cached: no encoder needed
    EXPECT_FALSE(matcher.bestFolder(dogs, {"Cats"}));  // its prompts cannot be embedded
    std::filesystem::rename(away, text);
    {
        const auto hold = matcher.holdText();
        std::filesystem::rename(text, away);
        EXPECT_EQ(matcher.embed("a photo of Birds").size(), 12u);
        EXPECT_TRUE(matcher.bestFolder(matcher.embed("a photo of Fish"), {"Fish"}));
    }
    EXPECT_THROW(matcher.embed("a photo of Owls"), ModelFormatError);
    std::filesystem::rename(away, text);
    EXPECT_EQ(matcher.embed("a photo of Owls").size(), 12u);
}

TEST(ClipMatcher, ImageVectorsAreTheEncodersNormalised) {
    // The encoder's own accuracy: within 1e-5 of the reference with f32 weights, 1e-3 with the
    // default half-precision ones.
    const float tolerance =
        PackedMatrix::defaultPrecision() == PackedMatrix::Precision::f32 ? 1e-5f : 1e-3f;
    const auto matcher = withoutText(firstPrompts());
    for (const auto& image : testing::clipExpected()["images"]) {
        const Vector expected =
            ClipMatcher::normalize(image["embedding"].get<std::vector<float>>());
        const Vector actual = matcher.embed(testing::pictureOf(32, 32, image["prepared"]));
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i], expected[i], tolerance);
        }
    }
}

TEST(ClipMatcher, WorksWithoutTextEncoderFromShippedVectors) {
    auto themes = firstPrompts();
    themes["a selfie"] = {3.0f, 4.0f}; // used as stored: not normalised, any length
    const auto matcher = withoutText(themes);
    EXPECT_FALSE(matcher.hasTextModel());
    EXPECT_FALSE(matcher.textInput());
    EXPECT_EQ(matcher.embed("a selfie"), (Vector{3.0f, 4.0f}));
    try {
        matcher.embed("a photo of Dogs");
        ADD_FAILURE() << "embedded without a text encoder";
    } catch (const ModelStoreError& error) {
        EXPECT_STREQ(error.what(), "The CLIP text encoder model is not installed.");
    }
    // A folder whose prompts are not shipped is never chosen.
    EXPECT_FALSE(matcher.bestFolder(axis(0), {"Dogs"}));
    // The only selfies vector is the short one, which scores -1.
    EXPECT_EQ(matcher.bestTheme(axis(3)), (ClipMatcher::ThemeScore{Theme::travel, 1.0f}));
}

TEST(ClipMatcher, FailsWithoutAVectorForEveryTheme) {
    EXPECT_THROW(withoutText({}), CorruptFileError);
    auto themes = firstPrompts();
    themes.erase(std::string(clipPrompts(Theme::text)[0]));
    EXPECT_THROW(withoutText(themes), CorruptFileError);
    EXPECT_THROW(ClipMatcher(tiny().text, std::nullopt, tiny().tokenizer, firstPrompts()),
                 CorruptFileError); // a text encoder has no image input
}

TEST(ClipMatcher, ScoresThemesWithTiesToTheEarlierTheme) {
    const auto matcher = withoutText(firstPrompts());
    // Equal parts of food (axis 2) and nature (axis 4): food comes first.
    Vector mix(12, 0.0f);
    mix[2] = mix[4] = std::sqrt(0.5f);
    EXPECT_EQ(matcher.bestTheme(mix).theme, Theme::food);
    const auto scores = matcher.themeScores(mix);
    ASSERT_EQ(scores.size(), 10u);
    EXPECT_EQ(scores[0].theme, Theme::food);
    EXPECT_EQ(scores[1].theme, Theme::nature);
    EXPECT_EQ(scores[2].theme, Theme::selfies); // the zeros keep taxonomy order
    EXPECT_EQ(scores[9].theme, Theme::text);
    // A zero vector scores 0 everywhere: selfies.
    EXPECT_EQ(matcher.bestTheme(Vector(12, 0.0f)), (ClipMatcher::ThemeScore{Theme::selfies, 0.0f}));
    // A vector of another length scores -1 against everything.
    EXPECT_EQ(matcher.bestTheme(Vector(5, 1.0f)), (ClipMatcher::ThemeScore{Theme::selfies, -1.0f}));
    // An image that cannot be embedded.
    EXPECT_EQ(matcher.bestTheme(RgbaImage()), (ClipMatcher::ThemeScore{Theme::other, 0.0f}));
}

TEST(ClipMatcher, ChoosesFoldersFromTheirThreePrompts) {
    EXPECT_EQ(ClipMatcher::folderPrompts("Dogs"),
              (std::vector<std::string>{"a photo of Dogs", "Dogs", "a picture related to Dogs"}));
    auto themes = firstPrompts();
    const auto folder = [&](const std::string& name, Vector a, Vector b, Vector c) {
        const auto prompts = ClipMatcher::folderPrompts(name);
        themes[prompts[0]] = std::move(a);
        themes[prompts[1]] = std::move(b);
        themes[prompts[2]] = std::move(c);
    };
    folder("Dogs", axis(0), axis(1), axis(1));          // sum (1, 2): normalised (0.447, 0.894)
    folder("Cats", axis(1), axis(0), axis(1));          // the same vector: a tie
    folder("Mixed", axis(0), Vector(5, 9.0f), axis(0)); // a short vector among long ones
    auto matcher = withoutText(themes);
    EXPECT_EQ(matcher.folderThreshold(), 0.18f);

    const Vector image = axis(1);
    const auto dogs = matcher.bestFolder(image, {"Dogs", "Cats"});
    ASSERT_TRUE(dogs);
    EXPECT_EQ(dogs->name, "Dogs"); // ties go to the earlier name
    EXPECT_NEAR(dogs->score, 2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_EQ(matcher.bestFolder(image, {"Cats", "Dogs"})->name, "Cats");
    EXPECT_FALSE(matcher.bestFolder(image, {}));

    // The short vector is left out of the sum, not read past its end.
    const auto mixed = matcher.bestFolder(axis(0), {"Mixed"});
    ASSERT_TRUE(mixed);
    EXPECT_NEAR(mixed->score, 1.0f, 1e-6f);

    // A score equal to the threshold is enough; one just below it is not.
    matcher.setFolderThreshold(dogs->score);
    EXPECT_TRUE(matcher.bestFolder(image, {"Dogs"}));
    matcher.setFolderThreshold(std::nextafter(dogs->score, 2.0f));
    EXPECT_FALSE(matcher.bestFolder(image, {"Dogs"}));
    // An image that cannot be embedded.
    matcher.setFolderThreshold(-2.0f);
    EXPECT_FALSE(matcher.bestFolder(RgbaImage(), {"Dogs"}));
}

TEST(ClipMatcher, ServesManyThreadsAtOnce) {
    ClipMatcher matcher(tiny().image, tiny().text, tiny().tokenizer, {});
    const auto picture = testing::pictureOf(48, 40, testing::clipExpected()["images"][2]["rgba"]);
    const Vector single = matcher.embed(picture);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const Vector v = matcher.embed(picture);
                wrong[t] += ClipMatcher::cosine(v, single) < 0.99999f;
                const std::string name = "folder " + std::to_string(round % 3);
                matcher.bestFolder(v, {name, "Dogs"});
                matcher.setFolderThreshold(round % 2 ? 0.18f : 0.2f);
                wrong[t] += matcher.bestTheme(v).theme == Theme::other;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Opt-in: QUORREL_CLIP_PACKAGE names a real checkpoint folder (config.json, model.safetensors,
// vocab.json, merges.txt, as the model hub ships openai/clip-vit-base-patch32) and
// QUORREL_CLIP_CAT_PHOTO a photo of a cat.
TEST(ClipMatcher, RealWeightsPlaceACatAmongNatureRatherThanWork) {
    const char* package = std::getenv("QUORREL_CLIP_PACKAGE");
    const char* photo = std::getenv("QUORREL_CLIP_CAT_PHOTO");
    if (!package || !*package || !photo || !*photo) {
        GTEST_SKIP() << "QUORREL_CLIP_PACKAGE or QUORREL_CLIP_CAT_PHOTO is not set";
    }
    testing::TemporaryFolder folder;
    const auto copy = folder.path() / "clip.mlpackage";
    std::filesystem::create_directory_symlink(std::filesystem::absolute(package), copy);
    const auto written = ClipCompiler::compilePackage(copy, folder.path());
    ASSERT_EQ(written.size(), 2u);
    const auto tokenizer =
        std::make_shared<const CLIPTokenizer>(std::filesystem::path(package) / "vocab.json",
                                              std::filesystem::path(package) / "merges.txt");
    const auto ids = tokenizer->encode("a photo of a cat");
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.begin() + 7),
              (std::vector<std::int32_t>{49406, 320, 1125, 539, 320, 2368, 49407}));

    const ClipMatcher matcher(written[0], written[1], tokenizer, {});
    const auto picture = ImageDecoder::thumbnail(photo, 1024);
    ASSERT_TRUE(picture);
    const auto scores = matcher.themeScores(matcher.embed(*picture));
    const auto rank = [&](Theme theme) {
        return std::find_if(scores.begin(), scores.end(),
                            [&](const auto& s) { return s.theme == theme; }) -
               scores.begin();
    };
    EXPECT_LT(rank(Theme::nature), rank(Theme::work));
    EXPECT_EQ(matcher.bestTheme(matcher.embed(*picture)).theme, Theme::nature);
}

} // namespace
} // namespace quorrel
