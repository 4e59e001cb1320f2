#include "analysis/ModelStore.h"

#include "analysis/ModelTestSupport.h"
#include "platform/system/Digest.h"
#include "platform/system/Processors.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorrel {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeBytes;

ModelComponent component(std::string id, std::string folder, std::vector<ModelFile> files) {
    return ModelComponent{std::move(id), "T", std::move(folder), false, {}, {}, std::move(files)};
}

ModelManifest twoComponents() {
    ModelManifest manifest;
    manifest.components = {
        component("clip", "clip",
                  {{"clip/a.bin", "https://x/a", std::string(64, 'a'), 100},
                   {"clip/b.bin", "https://x/b", std::string(64, 'b'), 200}}),
        component("clip-tokenizer", "tok", {{"tok/vocab.json", "https://x/v", "cc", 7}}),
    };
    return manifest;
}

TEST(ModelStore, SignatureIsOnePathDigestLinePerFileWithoutAFinalLineFeed) {
    const ModelManifest manifest = twoComponents();
    EXPECT_EQ(ModelStore::signature(manifest.components[0]),
              "clip/a.bin:" + std::string(64, 'a') + "\nclip/b.bin:" + std::string(64, 'b'));
    EXPECT_EQ(ModelStore::signature(component("e", "e", {})), "");
}

TEST(ModelStore, MarkerRules) {
    const ModelManifest manifest = twoComponents();
    const ModelComponent& clip = manifest.components[0];
    const std::string signature = ModelStore::signature(clip);
    const std::string lineA = "clip/a.bin:" + std::string(64, 'a');
    const std::string lineB = "clip/b.bin:" + std::string(64, 'b');
    const struct {
        const char* name;
        std::optional<std::string> marker;
        std::optional<std::string> legacy;
        bool installed;
    } cases[] = {
        {"no marker", {}, {}, false},
        {"exact marker", signature, {}, true},
        {"marker with a final line feed", signature + "\n", {}, false},
        {"a wrong marker never falls back to the legacy one", signature + "\n", signature, false},
        {"marker with another digest", lineA + "\nclip/b.bin:" + std::string(64, 'c'), {}, false},
        {"marker that is not UTF-8 falls back", std::string("\xff\xfe"), signature, true},
        {"legacy with every line, others, any order, empty lines",
         {},
         "other/x:1\n\n" + lineB + "\n\n" + lineA + "\n",
         true},
        {"legacy without one line", {}, lineA + "\nother/x:1", false},
    };
    for (const auto& c : cases) {
        TempFolder root;
        ModelStore store(manifest, root.path());
        if (c.marker)
            writeBytes(root.path() / "clip" / ".quorrel-verified-clip", *c.marker);
        if (c.legacy)
            writeBytes(root.path() / "clip" / ".quorrel-verified", *c.legacy);
        EXPECT_EQ(store.isInstalled(clip), c.installed) << c.name;
        EXPECT_EQ(store.isInstalled("clip"), c.installed) << c.name;
    }
}

TEST(ModelStore, ComponentWithoutFilesIsInstalledByAnEmptyMarkerOrAnyLegacyMarker) {
    ModelManifest manifest;
    manifest.components = {component("empty", "e", {})};
    for (const char* name : {".quorrel-verified-empty", ".quorrel-verified"}) {
        TempFolder root;
        ModelStore store(manifest, root.path());
        EXPECT_FALSE(store.isInstalled(manifest.components[0]));
        writeBytes(root.path() / "e" / name, name[17] == '-' ? "" : "anything:else");
        EXPECT_TRUE(store.isInstalled(manifest.components[0])) << name;
    }
}

TEST(ModelStore, QueriesOverLists) {
    TempFolder root;
    ModelManifest manifest = twoComponents();
    manifest.components[1].background = true;
    ModelStore store(manifest, root.path());

    ModelManifest twice = manifest;
    twice.components.push_back(component("clip", "second", {}));
    EXPECT_EQ(ModelStore(twice, root.path()).folder("clip"), root.path() / "clip"); // the first
    EXPECT_EQ(store.folder("clip-tokenizer"), root.path() / "tok");
    EXPECT_EQ(store.folder("nothing"), std::nullopt);
    EXPECT_FALSE(store.isInstalled("nothing"));
    EXPECT_TRUE(store.allVerified({}));
    EXPECT_EQ(store.startBytes(), 300); // the background tokenizer is not a start component
    EXPECT_EQ(store.missingBytes(SortMode::quick), 307);
    EXPECT_FALSE(store.canStart());

    writeBytes(root.path() / "clip" / ".quorrel-verified-clip",
               ModelStore::signature(manifest.components[0]));
    EXPECT_EQ(store.missingBytes(SortMode::quick), 7);
    EXPECT_TRUE(store.canStart());
    EXPECT_FALSE(store.isReady(SortMode::quick));

    ModelManifest background;
    background.components = {manifest.components[1]};
    EXPECT_TRUE(ModelStore(background, root.path()).canStart()); // an empty start list
}

TEST(ModelStore, ManifestFileGivesThemesBesideIt) {
    TempFolder folder;
    writeBytes(folder.path() / "models.json", R"({"version": 1, "components": []})");
    const ModelStore store = ModelStore::fromManifestFile(folder.path() / "models.json", "/m");
    EXPECT_EQ(store.themesURL(), folder.path() / "clip-themes.json");
    EXPECT_EQ(store.root(), fs::path("/m"));
    EXPECT_FALSE(ModelStore(ModelManifest{}, "/m").themesURL().has_value());

    writeBytes(folder.path() / "bad.json", R"({"version": 1})");
    EXPECT_THROW(ModelStore::fromManifestFile(folder.path() / "bad.json", "/m"), DecodingError);
    EXPECT_THROW(ModelStore::fromManifestFile(folder.path() / "none.json", "/m"), Error);
}

TEST(ModelStore, DefaultRootFollowsXdgDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> previous =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(ModelStore::defaultRoot(), fs::path("/data/home/Quorrel/models"));
    ::setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    EXPECT_TRUE(ModelStore::defaultRoot().string().ends_with("/.local/share/Quorrel/models"));
    if (previous)
        ::setenv("XDG_DATA_HOME", previous->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(ModelStore, PruneDeletesOnlyMarkedFoldersTheManifestNoLongerNames) {
    TempFolder root;
    const ModelManifest manifest = twoComponents();
    ModelStore missingRoot(manifest, root.path() / "absent");
    EXPECT_TRUE(missingRoot.pruneUnused().empty());

    writeBytes(root.path() / "clip" / "a.bin.part", "p");            // a manifest folder
    writeBytes(root.path() / "clip" / ".quorrel-verified-old", "x"); // ... even with a marker
    writeBytes(root.path() / "old" / ".quorrel-verified-old", "x");
    writeBytes(root.path() / "older" / ".quorrel-verified", "x");
    writeBytes(root.path() / "partial" / "model.bin.part", "p");
    writeBytes(root.path() / "loose.txt", ".quorrel-verified");
    ModelStore store(manifest, root.path());

    std::vector<std::string> removed = store.pruneUnused();
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"old", "older"}));
    EXPECT_TRUE(fs::exists(root.path() / "clip" / "a.bin.part"));
    EXPECT_TRUE(fs::exists(root.path() / "partial" / "model.bin.part"));
    EXPECT_TRUE(fs::exists(root.path() / "loose.txt"));
    EXPECT_FALSE(fs::exists(root.path() / "old"));
}

TEST(ModelStore, Sha256OfWholeFiles) {
    TempFolder folder;
    writeBytes(folder.path() / "empty", "");
    EXPECT_EQ(ModelStore::sha256(folder.path() / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string big = test::patternBytes(9 * 1024 * 1024 + 17);
    writeBytes(folder.path() / "big", big);
    EXPECT_EQ(ModelStore::sha256(folder.path() / "big"), Sha256::hexOf(big));
    EXPECT_THROW(ModelStore::sha256(folder.path() / "missing"), Error);
}

TEST(ModelStore, HardwareProfile) {
    EXPECT_EQ(ModelStore::recommendedMode, SortMode::quick);
    const Processors& here = Processors::current();
    EXPECT_EQ(ModelStore::pass1Concurrency(),
              ModelStore::pass1ConcurrencyFor(here.allowed, here.quota));
    EXPECT_EQ(toString(ModelStore::computeUnits), "cpuOnly");
    EXPECT_FALSE(ModelStore::runsWhisper);
    EXPECT_GT(ModelStore::physicalMemoryGB(), 0.0);
}

TEST(ModelStore, Pass1WindowFollowsTheUsableProcessors) {
    struct Case {
        long processors;
        std::optional<double> quota;
        std::int64_t window;
    };
    const Case cases[] = {
        {15, std::nullopt, 15}, {8, std::nullopt, 8},   {1, std::nullopt, 2}, // floor
        {0, std::nullopt, 2},   {64, std::nullopt, 16},                       // ceiling
        {15, 4.0, 4},           {15, 2.5, 3},           {15, 0.5, 2},
        {4, 12.0, 4},           {64, 40.0, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelStore::pass1ConcurrencyFor(c.processors, c.quota), c.window)
            << c.processors << " processors, quota " << c.quota.value_or(-1);
    EXPECT_EQ(ModelStore::pass1ConcurrencyFloor, 2);
}

} // namespace
} // namespace quorrel
