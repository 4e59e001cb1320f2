#include "analysis/ImageClassifier.h"

#include "platform/CorruptFileError.h"
#include "runtime/ClipCompiler.h"
#include "runtime/ClipTestSupport.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <map>
#include <set>
#include <thread>

extern char** environ;

using namespace quorrel;
using Entry = ImageClassifier::Entry;
using Observation = ImageClassifier::Observation;
using Vector = ClipMatcher::Vector;

namespace {

Entry entry(std::string identifier, std::vector<std::string> parents = {}) {
    return {identifier, "a photo of " + identifier + ".", std::move(parents)};
}

Vector axis(std::size_t i, std::size_t width = 6) {
    Vector v(width, 0.0f);
    v[i] = 1.0f;
    return v;
}

std::map<std::string, float> byIdentifier(const std::vector<Observation>& observations) {
    std::map<std::string, float> found;
    for (const Observation& o : observations)
        found[o.identifier] = o.confidence;
    return found;
}

// animal > mammal > {dog, cat}; pet > dog, cat (a second road up); car apart.
const std::vector<Entry> smallTable{entry("animal"),
                                    entry("mammal", {"animal"}),
                                    entry("pet", {"animal"}),
                                    entry("dog", {"mammal", "pet"}),
                                    entry("cat", {"mammal", "pet"}),
                                    entry("car")};
const std::vector<Vector> smallVectors{axis(0), axis(1), axis(2), axis(3), axis(4), axis(5)};

} // namespace

TEST(ImageClassifierZeroShot, ParentsHoldTheSharesBelowThemEachOnce) {
    // Halfway between dog and cat: each holds half, and every identifier above them all of it,
    // although animal is reached from dog along two roads.
    Vector between(6, 0.0f);
    between[3] = between[4] = std::sqrt(0.5f);
    const auto found = byIdentifier(ImageClassifier::zeroShot(smallTable, smallVectors, between));
    EXPECT_NEAR(found.at("dog"), 0.5f, 1e-4f);
    EXPECT_NEAR(found.at("cat"), 0.5f, 1e-4f);
    for (const char* parent : {"mammal", "pet", "animal"})
        EXPECT_NEAR(found.at(parent), 1.0f, 1e-4f) << parent;
    EXPECT_FALSE(found.contains("car")); // far below 0.05
}

TEST(ImageClassifierZeroShot, SoftmaxAtClipsLogitScaleAndOrder) {
    // Cosines 0.30 and 0.28 with everything else at 0: logits 30 and 28, so the first holds
    // 1 / (1 + e^-2) of the picture.
    Vector picture(6, 0.0f);
    picture[5] = 0.30f;
    picture[1] = 0.28f;
    const auto observations = ImageClassifier::zeroShot(smallTable, smallVectors, picture);
    ASSERT_EQ(observations.size(), 3u);
    EXPECT_EQ(observations[0].identifier, "car");
    EXPECT_NEAR(observations[0].confidence, 1.0 / (1.0 + std::exp(-2.0)), 1e-4);
    // animal holds mammal's share; equal confidences keep the table's order.
    EXPECT_EQ(observations[1].identifier, "animal");
    EXPECT_EQ(observations[2].identifier, "mammal");
    EXPECT_EQ(observations[1].confidence, observations[2].confidence);
}

TEST(ImageClassifierZeroShot, UnusableVectorsAreLeftOut) {
    std::vector<Vector> vectors = smallVectors;
    vectors[5].clear();      // car could not be embedded
    vectors[3] = axis(0, 4); // dog's vector has another width
    const auto found = byIdentifier(ImageClassifier::zeroShot(smallTable, vectors, axis(3)));
    EXPECT_FALSE(found.contains("car"));
    EXPECT_FALSE(found.contains("dog"));
    EXPECT_TRUE(ImageClassifier::zeroShot(smallTable, vectors, axis(0, 3)).empty());
}

TEST(ImageClassifierSight, SaysOnlyWhatItSees) {
    using Sight = ImageClassifier::Sight;
    struct Case {
        const char* what;
        Sight sight;
        std::vector<Observation> expected;
    };
    const std::vector<Case> cases{
        {"nothing", {}, {}},
        {"a small face", {{0.01}, 0, 0}, {{"people", 0.85f}}},
        {"a close face",
         {{0.01, 0.2}, 0, 0},
         {{"people", 0.85f}, {"portrait", 0.7f}, {"face", 0.6f}}},
        {"a group", {{0.01, 0.02, 0.01}, 0, 0}, {{"people", 0.85f}, {"crowd", 0.6f}}},
        {"a little text", {{}, 0.02, 1}, {}},
        {"a line of text", {{}, 0.06, 1}, {{"text", 0.6f}}},
        {"a page of text", {{}, 0.3, 5}, {{"text", 0.9f}, {"document", 0.7f}}},
        {"a face beside a sign", {{0.02}, 0.08, 1}, {{"people", 0.85f}, {"text", 0.6f}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageClassifier::fromSight(c.sight), c.expected) << c.what;
}

TEST(ImageClassifierLabels, BrokenTablesAreCorrupt) {
    fixtures::TempDir dir;
    const std::vector<std::pair<const char*, std::string>> cases{
        {"not JSON", "{"},
        {"no labels", R"({"entries": []})"},
        {"missing prompt", R"({"labels": [{"identifier": "dog", "parents": []}]})"},
        {"unknown parent",
         R"({"labels": [{"identifier": "dog", "prompt": "a dog", "parents": ["canine"]}]})"},
        {"listed twice", R"({"labels": [{"identifier": "dog", "prompt": "a dog", "parents": []},
                                        {"identifier": "dog", "prompt": "a dog", "parents": []}]})"},
        {"a cycle", R"({"labels": [{"identifier": "a", "prompt": "a", "parents": ["b"]},
                                   {"identifier": "b", "prompt": "b", "parents": ["a"]}]})"},
    };
    for (const auto& [what, text] : cases) {
        fixtures::writeBytes(dir / "labels.json", text);
        EXPECT_THROW(ImageClassifier::readLabels(dir / "labels.json"), CorruptFileError) << what;
    }
    EXPECT_THROW(ImageClassifier::readLabels(dir / "missing.json"), CorruptFileError);
    fixtures::writeBytes(dir / "labels.json",
                         R"({"labels": [{"identifier": "animal", "prompt": "an animal",
                                         "parents": []},
                                        {"identifier": "dog", "prompt": "a dog",
                                         "parents": ["animal"]}]})");
    EXPECT_EQ(ImageClassifier::readLabels(dir / "labels.json"),
              (std::vector<Entry>{{"animal", "an animal", {}}, {"dog", "a dog", {"animal"}}}));
}

// The real stand-in without CLIP, on generated pictures: text is seen, a plain picture gives
// nothing, and a CLIP vector without prepared labels changes nothing.
TEST(ImageClassifierBuiltIn, HeuristicOnGeneratedPictures) {
    const ImageClassifier classifier;
    const RgbaImage page = fixtures::textImage("INVOICE 2041\nTOTAL DUE 18.50\nTHANK YOU", 44, 20);
    const auto found = byIdentifier(classifier.classify(page));
    EXPECT_TRUE(found.contains("text"));
    EXPECT_FALSE(found.contains("people"));
    EXPECT_TRUE(classifier.classify(fixtures::solidImage(640, 480, 0x3a7bd5ff)).empty());
    const Vector vector = axis(0);
    EXPECT_TRUE(classifier.classify(fixtures::solidImage(640, 480, 0x3a7bd5ff), &vector).empty());
    EXPECT_TRUE(classifier.classify(RgbaImage()).empty());
    EXPECT_FALSE(classifier.prepare());
}

namespace {

struct TinyClip {
    quorrel::testing::TemporaryFolder folder;
    std::filesystem::path image;
    std::filesystem::path text;
    std::shared_ptr<const CLIPTokenizer> tokenizer;

    TinyClip() {
        const auto written = ClipCompiler::compilePackage(
            quorrel::testing::copyTinyPackage(folder.path()), folder.path());
        image = written.at(0);
        text = written.at(1);
        const auto fixtures = quorrel::testing::clipFixtures() / "tokenizer";
        tokenizer =
            std::make_shared<const CLIPTokenizer>(fixtures / "vocab.json", fixtures / "merges.txt");
    }
};

} // namespace

// Zero-shot over the shipped table with the tiny reference checkpoint: the label prompts are
// embedded once by the text encoder, and the answers keep the hierarchy.
TEST(ImageClassifierBuiltIn, ZeroShotOverTheShippedTableWithATinyModel) {
    setenv("QUORREL_RESOURCES", QUORREL_RESOURCES_DIR, 1);
    const TinyClip tiny;
    const auto clip = std::make_shared<const ClipMatcher>(tiny.image, tiny.text, tiny.tokenizer,
                                                          ClipMatcher::Embeddings{});
    const auto classifier = ImageClassifier::make(clip);
    ASSERT_TRUE(classifier->isPrepared());
    const std::vector<Entry> labels = ImageClassifier::shippedLabels();
    std::map<std::string, const Entry*> entries;
    for (const Entry& e : labels)
        entries[e.identifier] = &e;

    const RgbaImage picture = fixtures::makeImage(64, 48, [](int x, int y) {
        return (static_cast<std::uint32_t>(x * 4) << 24) |
               (static_cast<std::uint32_t>(y * 5) << 16) | 0x4000ffu;
    });
    const Vector embedding = clip->embed(picture);
    const std::vector<Observation> observations = classifier->classify(picture, &embedding);
    ASSERT_FALSE(observations.empty());
    const auto found = byIdentifier(observations);
    for (std::size_t i = 0; i < observations.size(); ++i) {
        EXPECT_GT(observations[i].confidence, ImageClassifier::minConfidence);
        EXPECT_LE(observations[i].confidence, 1.0f);
        if (i > 0) {
            EXPECT_GE(observations[i - 1].confidence, observations[i].confidence);
        }
        for (const std::string& parent : entries.at(observations[i].identifier)->parents) {
            ASSERT_TRUE(found.contains(parent)) << parent;
            EXPECT_GE(found.at(parent), observations[i].confidence - 1e-6f) << parent;
        }
    }
    // The same picture without its vector goes to the heuristic, which sees nothing here.
    EXPECT_TRUE(classifier->classify(picture).empty());

    // No text encoder and no shipped label vectors: the heuristic only.
    ClipMatcher::Embeddings themes = clip->themePromptEmbeddings();
    const auto imageOnly =
        std::make_shared<const ClipMatcher>(tiny.image, std::nullopt, tiny.tokenizer, themes);
    const auto fallback = ImageClassifier::make(imageOnly);
    EXPECT_FALSE(fallback->isPrepared());
    EXPECT_TRUE(fallback->classify(picture, &embedding).empty());
}

// Several analysis threads share one classifier: preparing it from two threads at once keeps
// one set of prompt vectors, and classifying meanwhile is safe (the heuristic until then).
TEST(ImageClassifierBuiltIn, SharedByThreads) {
    setenv("QUORREL_RESOURCES", QUORREL_RESOURCES_DIR, 1);
    const TinyClip tiny;
    const auto clip = std::make_shared<const ClipMatcher>(tiny.image, tiny.text, tiny.tokenizer,
                                                          ClipMatcher::Embeddings{});
    const ImageClassifier classifier(clip, ImageClassifier::shippedLabels());
    const RgbaImage picture = fixtures::solidImage(40, 30, 0x20c040ff);
    const Vector embedding = clip->embed(picture);
    std::vector<std::thread> threads;
    std::vector<int> prepared(2, 0);
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] { prepared[t] = classifier.prepare() ? 1 : 0; });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                classifier.classify(picture, &embedding);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(prepared, (std::vector<int>{1, 1}));
    EXPECT_EQ(classifier.classify(picture, &embedding), classifier.classify(picture, &embedding));
    EXPECT_FALSE(classifier.classify(picture, &embedding).empty());
}

namespace {

// Runs a program to its end without a shell; its exit status, -1 when it did not exit.
int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// The theme embeddings tool on the tiny checkpoint writes every theme prompt and every label
// prompt with the text encoder's vector. A matcher without a text encoder that starts from that
// file serves all of them, so with the file an engine's matcher and classifier never run the
// encoder for them, and the classifier answers as it does with the encoder.
TEST(ImageClassifierBuiltIn, ShippedEmbeddingsHoldEveryThemeAndLabelPrompt) {
    setenv("QUORREL_RESOURCES", QUORREL_RESOURCES_DIR, 1);
    const TinyClip tiny;
    const auto file = tiny.folder.path() / "clip-themes.json";
    ASSERT_EQ(
        runProgram({QUORREL_EMBED_THEMES_TOOL, tiny.text.string(),
                    (quorrel::testing::clipFixtures() / "tokenizer").string(), file.string()}),
        0);
    ASSERT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    const auto json = quorrel::testing::readJsonFile(file);
    ClipMatcher::Embeddings shipped;
    for (const auto& [prompt, vector] : json.items())
        shipped[prompt] = vector.get<Vector>();
    std::set<std::string> prompts;
    for (const Theme theme : allThemes) {
        if (theme != Theme::other) {
            for (const std::string_view prompt : clipPrompts(theme))
                prompts.emplace(prompt);
        }
    }
    const std::size_t themePrompts = prompts.size();
    const std::vector<Entry> labels = ImageClassifier::shippedLabels();
    for (const Entry& label : labels)
        prompts.insert(label.prompt);
    EXPECT_GT(prompts.size(), themePrompts + labels.size() / 2);
    std::set<std::string> written;
    for (const auto& [prompt, vector] : shipped)
        written.insert(prompt);
    EXPECT_EQ(written, prompts);

    const auto encoder = CompiledModel::load(tiny.text);
    for (const std::string& prompt :
         {std::string(clipPrompts(Theme::food)[0]), labels[0].prompt, labels.back().prompt}) {
        const Vector expected =
            ClipMatcher::textEmbedding(*encoder, "input_ids", *tiny.tokenizer, prompt);
        ASSERT_EQ(shipped.at(prompt).size(), expected.size()) << prompt;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_FLOAT_EQ(shipped.at(prompt)[i], expected[i]) << prompt;
    }

    // Without a text encoder every prompt must come from the file: a theme prompt or a label
    // prompt missing from it would fail or be left out.
    const auto imageOnly =
        std::make_shared<const ClipMatcher>(tiny.image, std::nullopt, tiny.tokenizer, shipped);
    EXPECT_EQ(imageOnly->themePromptEmbeddings().size(), themePrompts);
    const auto fromFile = ImageClassifier::make(imageOnly);
    ASSERT_TRUE(fromFile->isPrepared());
    const auto withEncoder = ImageClassifier::make(std::make_shared<const ClipMatcher>(
        tiny.image, tiny.text, tiny.tokenizer, ClipMatcher::Embeddings{}));
    ASSERT_TRUE(withEncoder->isPrepared());
    for (const std::uint32_t colour : {0x20c040ffu, 0xd04010ffu, 0x3050e0ffu}) {
        const RgbaImage picture = fixtures::solidImage(40, 30, colour);
        const Vector embedding = imageOnly->embed(picture);
        const auto expected = withEncoder->classify(picture, &embedding);
        const auto actual = fromFile->classify(picture, &embedding);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].identifier, expected[i].identifier);
            EXPECT_NEAR(actual[i].confidence, expected[i].confidence, 1e-5f);
        }
    }
}
