#include "analysis/ImageClassifier.h"

#include "platform/ClipCompiler.h"
#include "platform/ClipTestSupport.h"
#include "platform/CorruptFileError.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <thread>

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
        if (i > 0)
            EXPECT_GE(observations[i - 1].confidence, observations[i].confidence);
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
