// The engine factory over a model store holding the tiny CLIP checkpoint.

#include "engine/SortEngine.h"

#include "analysis/ClipMatcher.h"
#include "analysis/ModelStore.h"
#include "analysis/ModelStoreError.h"
#include "engine/EngineTestSupport.h"
#include "runtime/ClipCompiler.h"
#include "runtime/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace quorrel;
namespace fs = std::filesystem;

namespace {

// The tiny image and text towers compiled once.
struct TinyTowers {
    // Declared first, so the folder exists before the constructor compiles into it and is
    // destroyed after the paths that point there.
    fixtures::TempDir dir;
    fs::path image;
    fs::path text;
    // The compiled paths are taken by position, image first and text second. at() throws if the
    // compiler wrote fewer than two.
    TinyTowers() {
        const auto written = ClipCompiler::compilePackage(
            quorrel::testing::copyTinyPackage(dir.path(), "CLIP"), dir.path());
        image = written.at(0);
        text = written.at(1);
    }
};

const TinyTowers& towers() {
    // Destroyed at exit, which removes its folder; nothing reads the files after the tests.
    static const TinyTowers compiled;
    return compiled;
}

// A store rooted in a fresh folder, with the shipped manifest.
class SortEngineLoad : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<ModelStore>(ModelStore::fromManifestFile(
            fs::path(QUORREL_RESOURCES_DIR) / "models.json", home / "models"));
        // The themes file is expected in the private home, so each test decides whether it is
        // absent, broken or complete.
        store->setThemesURL(home / "clip-themes.json");
    }

    // Writes just the marker that makes a component count as verified, with the signature from the
    // manifest, and no model files. An id that is not in the manifest does nothing.
    void install(const std::string& id) {
        for (const ModelComponent& component : store->manifest().components)
            if (component.id == id) {
                fs::create_directories(*store->folder(id));
                fixtures::writeBytes(*store->folder(id) / (".quorrel-verified-" + id),
                                     ModelStore::signature(component));
            }
    }
    // The markers come first because install also creates the folders that the copies go into.
    void installAll(bool withText) {
        install("clip");
        install("clip-tokenizer");
        // A compiled model is a folder, hence the recursive copy.
        fs::copy(towers().image, *store->folder("clip") / "CLIP-image.mlmodelc",
                 fs::copy_options::recursive);
        if (withText)
            fs::copy(towers().text, *store->folder("clip") / "CLIP-text.mlmodelc",
                     fs::copy_options::recursive);
        const fs::path tokenizer = quorrel::testing::clipFixtures() / "tokenizer";
        for (const char* name : {"vocab.json", "merges.txt"})
            fs::copy_file(tokenizer / name, *store->folder("clip-tokenizer") / name);
    }
    // One shipped 12-wide vector for the first prompt of every scored theme.
    void shipThemes() {
        nlohmann::json themes = nlohmann::json::object();
        std::size_t k = 0;
        for (const Theme theme : allThemes)
            if (theme != Theme::other) {
                std::vector<float> axis(12, 0.0f);
                // Every scored theme gets an axis of its own: the first is 1, 0, 0 and so on, the
                // second 0, 1, 0. The width of 12 therefore has to be at least the number of
                // scored themes.
                axis[k++] = 1.0f;
                themes[std::string(clipPrompts(theme)[0])] = axis;
            }
        fixtures::writeBytes(home / "clip-themes.json", themes.dump());
    }
    // The error names "clip" even when it is the tokenizer that is not verified. An exception of
    // another type is not caught here and fails the test.
    void expectMissing() {
        try {
            SortEngine::load(*store);
            ADD_FAILURE() << "the factory succeeded";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.kind(), ModelStoreError::Kind::missing);
            EXPECT_EQ(error.subject(), "clip");
        }
    }

    quorrel::testing::PrivateHome home;
    quorrel::testing::PatientWatchdog patient;
    std::unique_ptr<ModelStore> store;
};

} // namespace

TEST_F(SortEngineLoad, BothEncodersAndABrokenThemesFile) {
    installAll(true);
    fixtures::writeBytes(home / "clip-themes.json", "{ not json");
    // Loading succeeds although the themes file cannot be parsed, since the text encoder is there.
    // Precise is asked for, but with just the CLIP parts installed the engine reports quick and
    // has no speech model.
    const std::shared_ptr<SortEngine> engine = SortEngine::load(*store, SortMode::precise, 3);
    ASSERT_TRUE(engine->clip());
    EXPECT_TRUE(engine->clip()->hasTextModel());
    EXPECT_EQ(engine->mode(), SortMode::quick);
    EXPECT_FALSE(engine->speech());
    EXPECT_TRUE(engine->stepAnalysers().hasClip());

    // A sort on it themes a photo by CLIP, which never answers Other.
    fs::create_directories(home / "in");
    ASSERT_TRUE(
        fixtures::saveImage(fixtures::solidImage(64, 48, 0x20a040ff), home / "in" / "a.jpg"));
    const SortRun run = engine->sort({home / "in"}, SortOptions({}, 3000, true, true), home / "out",
                                     std::nullopt, [](SortEvent) {});
    ASSERT_EQ(run.files.size(), 1u);
    EXPECT_EQ(run.files[0].category.which(), Category::Case::theme);
    EXPECT_NE(run.files[0].category, Category::theme(Theme::other));
    ASSERT_TRUE(run.files[0].label);
    EXPECT_EQ(run.files[0].label->source, Label::Source::clip);
    // The options leave the concurrency alone, so the number in the log is the store's own and
    // differs between machines.
    EXPECT_EQ(home.logged("pass 1: start · 1 files (1 photos, 0 videos, 0 audio, 0 other) · " +
                          std::to_string(ModelStore::pass1Concurrency()) +
                          " at once · CLIP on · Whisper off · quick")
                  .size(),
              1u);
    EXPECT_NE(home.logged("pass 1 steps: ").at(0).find("clip "), std::string::npos);
}

TEST_F(SortEngineLoad, ImageEncoderAloneWithShippedThemes) {
    installAll(false);
    // Without a text encoder the theme vectors have to come from this file.
    shipThemes();
    const std::shared_ptr<SortEngine> engine = SortEngine::load(*store);
    ASSERT_TRUE(engine->clip());
    EXPECT_FALSE(engine->clip()->hasTextModel());
}

// The cases build on one another in one store, so their order matters: each repairs the last fault
// before it makes the next.
TEST_F(SortEngineLoad, MissingPiecesAreOneAndTheSameError) {
    expectMissing(); // nothing installed

    installAll(true);
    fs::remove(*store->folder("clip-tokenizer") / ".quorrel-verified-clip-tokenizer");
    expectMissing(); // the tokenizer's files are there but not verified

    // Puts back the marker alone; the tokenizer's files were not removed.
    install("clip-tokenizer");
    fs::rename(*store->folder("clip") / "CLIP-image.mlmodelc",
               *store->folder("clip") / "CLIP-image.bak");
    expectMissing(); // only a text encoder, and an "image" entry that is no compiled model
}
