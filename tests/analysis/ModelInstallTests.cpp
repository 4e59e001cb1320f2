/*
 * Installs model components into a temporary folder and checks what ends up on disk: the
 * downloaded files, the compiled towers and the marker. An install fetches what is missing,
 * compiles the packages and writes the marker last, so a failure on the way leaves the component
 * unmarked. Install ties a store to a small test compiler and records what was compiled and
 * reported. The scripted server replies are used up in order, so a script has to follow the order
 * of the components and of their files.
 */
#include "analysis/ModelStore.h"
#include "analysis/ModelStoreError.h"

#include "analysis/ModelTestSupport.h"
#include "analysis/TestHttpServer.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::RecordedWaits;
using test::Reply;
using test::TempFolder;
using test::TestHttpServer;
using test::writeBytes;

using Report = std::pair<std::int64_t, std::int64_t>;

struct Install {
    TempFolder root;
    RecordedWaits waits;
    std::vector<std::string> compiled; // "<package name> <tower>"
    std::vector<Report> reports;
    bool failCompile = false;

    // Builds a new store over the same root, so what an earlier store did is visible through the
    // disk alone. The compile function captures this: the Install has to outlive the store, and
    // failCompile is looked up when a compile runs, not when the store is made.
    ModelStore store(const ModelManifest& manifest) {
        // Writes each missing tower as a folder holding its name, like the real compiler.
        return ModelStore(manifest, root.path(), waits.settings(),
                          [this](const fs::path& package, const fs::path& folder) {
                              if (failCompile)
                                  throw Error("compile failed");
                              for (std::string tower : {"image", "text"}) {
                                  const fs::path target = folder / (package.stem().string() + "-" +
                                                                    tower + ".mlmodelc");
                                  // An existing tower is skipped and not recorded, so replacing
                                  // one is up to the store, and compiled lists just the towers
                                  // built here.
                                  if (fs::exists(target))
                                      continue;
                                  compiled.push_back(package.filename().string() + " " + tower);
                                  writeBytes(target / "model.json", tower);
                              }
                          });
    }
    void run(const ModelManifest& manifest, const std::vector<ModelComponent>& list) {
        store(manifest).install(list, [this](std::int64_t done, std::int64_t total) {
            reports.emplace_back(done, total);
        });
    }
    fs::path at(const std::string& path) const { return root.path() / path; }
};

// Config comes before weights, and the scripted replies have to follow that order. The contents
// are parameters, so the case with the real compiler can pass the tiny package's files.
ModelComponent clipComponent(const TestHttpServer& server, const std::string& config,
                             const std::string& weights) {
    ModelComponent clip{"clip", "CLIP", "clip", false, {}, {}, {}};
    clip.files = {
        test::fileFor("clip/CLIP.mlpackage/config.json", config, server.url("/c")),
        test::fileFor("clip/CLIP.mlpackage/model.safetensors", weights, server.url("/w"))};
    return clip;
}

// These three are initialised in the order they are written, which clipBytes depends on: 23 bytes
// of config plus 50,000 of weights give 50,023.
const std::string config = R"({"projection_dim": 512})";
const std::string weights = test::patternBytes(50'000);
const std::int64_t clipBytes = static_cast<std::int64_t>(config.size() + weights.size());

TEST(ModelInstall, FetchesCompilesBothTowersAndWritesTheMarker) {
    TestHttpServer server({Reply{.body = config}, Reply{.body = weights}});
    ModelManifest manifest;
    manifest.components = {clipComponent(server, config, weights)};
    Install install;
    install.run(manifest, manifest.components);

    EXPECT_EQ(readBytes(install.at("clip/CLIP.mlpackage/model.safetensors")), weights);
    EXPECT_EQ(install.compiled,
              (std::vector<std::string>{"CLIP.mlpackage image", "CLIP.mlpackage text"}));
    EXPECT_TRUE(fs::is_directory(install.at("clip/CLIP-image.mlmodelc")));
    EXPECT_TRUE(fs::is_directory(install.at("clip/CLIP-text.mlmodelc")));
    // The marker's content is the component's signature, and a second store over the same folder
    // then finds the component installed.
    EXPECT_EQ(readBytes(install.at("clip/.quorrel-verified-clip")),
              ModelStore::signature(manifest.components[0]));
    EXPECT_TRUE(install.store(manifest).isInstalled(manifest.components[0]));

    // Progress covers the whole install, not one file: done never falls from one report to the
    // next, and total stays at 50,023 throughout.
    ASSERT_GE(install.reports.size(), 3u);
    for (std::size_t i = 1; i < install.reports.size(); ++i)
        EXPECT_LE(install.reports[i - 1].first, install.reports[i].first);
    for (const Report& report : install.reports)
        EXPECT_EQ(report.second, clipBytes);
    EXPECT_EQ(install.reports.back(), Report(clipBytes, clipBytes));
    // The second file's reports start after the first file's bytes.
    EXPECT_NE(std::find(install.reports.begin(), install.reports.end(),
                        Report(static_cast<std::int64_t>(config.size()), clipBytes)),
              install.reports.end());
}

// Only the marker is written, with no model file beside it, and that is enough for the component
// to count as done. The 500 reply would make any download fail. A marked component and an empty
// list each end in a single (0, 0) report.
TEST(ModelInstall, NothingPendingReportsZeroOfZeroOnce) {
    TestHttpServer server({Reply{.status = 500}});
    ModelManifest manifest;
    manifest.components = {clipComponent(server, config, weights)};
    Install install;
    writeBytes(install.at("clip/.quorrel-verified-clip"),
               ModelStore::signature(manifest.components[0]));
    install.run(manifest, manifest.components);
    install.run(manifest, {});
    EXPECT_EQ(install.reports, (std::vector<Report>{{0, 0}, {0, 0}}));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(install.compiled.empty());
}

// Files that already match the manifest are not fetched again, and complete towers are not
// rebuilt; what the install adds is the marker.
TEST(ModelInstall, FilesPresentButUnmarkedAreKeptAndOnlyMarked) {
    TestHttpServer server({Reply{.status = 500}});
    ModelManifest manifest;
    manifest.components = {clipComponent(server, config, weights)};
    Install install;
    writeBytes(install.at("clip/CLIP.mlpackage/config.json"), config);
    writeBytes(install.at("clip/CLIP.mlpackage/model.safetensors"), weights);
    writeBytes(install.at("clip/CLIP-image.mlmodelc/model.json"), "old image");
    writeBytes(install.at("clip/CLIP-text.mlmodelc/model.json"), "old text");
    install.run(manifest, manifest.components);

    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(install.compiled.empty()); // existing compiled models stay
    EXPECT_EQ(readBytes(install.at("clip/CLIP-image.mlmodelc/model.json")), "old image");
    EXPECT_TRUE(install.store(manifest).isInstalled(manifest.components[0]));
    const auto configBytes = static_cast<std::int64_t>(config.size());
    // Files found in place count as progress too: 23 after the config, 50,023 after the weights,
    // then a closing report at the full total.
    EXPECT_EQ(install.reports,
              (std::vector<Report>{
                  {configBytes, clipBytes}, {clipBytes, clipBytes}, {clipBytes, clipBytes}}));
}

// A fetched file makes the existing towers out of date, and the rebuild covers each package in the
// folder, not only the one whose file was fetched.
TEST(ModelInstall, OneFetchedFileRecompilesEveryPackage) {
    // The weights are in place; the config is missing, and a text tower is missing too.
    TestHttpServer server({Reply{.body = config}});
    ModelManifest manifest;
    manifest.components = {clipComponent(server, config, weights)};
    Install install;
    writeBytes(install.at("clip/CLIP.mlpackage/model.safetensors"), weights);
    writeBytes(install.at("clip/CLIP-image.mlmodelc/model.json"), "old image");
    // This package is not in the manifest; it is compiled because it lies in the component's
    // folder.
    writeBytes(install.at("clip/Other.mlpackage/config.json"), "{}");
    writeBytes(install.at("clip/Other-image.mlmodelc/model.json"), "old other");
    // The name contains .mlpackage but its extension is .txt, so it is left alone.
    writeBytes(install.at("clip/notes.mlpackage.txt"), "not a package");
    install.run(manifest, manifest.components);

    EXPECT_EQ(server.requests().size(), 1u);
    std::vector<std::string> compiled = install.compiled;
    // Folder listings come in no fixed order, so the record is sorted before it is compared.
    std::sort(compiled.begin(), compiled.end());
    EXPECT_EQ(compiled,
              (std::vector<std::string>{"CLIP.mlpackage image", "CLIP.mlpackage text",
                                        "Other.mlpackage image", "Other.mlpackage text"}));
    // The test compiler skips towers that exist, so new contents here mean that the old ones were
    // out of its way when it ran.
    EXPECT_EQ(readBytes(install.at("clip/CLIP-image.mlmodelc/model.json")), "image");
    EXPECT_EQ(readBytes(install.at("clip/Other-image.mlmodelc/model.json")), "image");
}

// With false, compileModels fills gaps: the image tower stays and only the text tower is built. A
// folder that does not exist is accepted without an error, even with true.
TEST(ModelInstall, CompileWithoutReplacingKeepsExistingTowersAndBuildsMissingOnes) {
    Install install;
    ModelStore store = install.store(ModelManifest{});
    writeBytes(install.at("clip/CLIP.mlpackage/config.json"), "{}");
    writeBytes(install.at("clip/CLIP-image.mlmodelc/model.json"), "old image");
    store.compileModels(install.at("clip"), false);
    EXPECT_EQ(install.compiled, (std::vector<std::string>{"CLIP.mlpackage text"}));
    EXPECT_EQ(readBytes(install.at("clip/CLIP-image.mlmodelc/model.json")), "old image");

    store.compileModels(install.at("nothing-here"), true); // nothing to list: nothing to do
    install.compiled.clear();
    store.compileModels(install.at("clip-tokenizer"), true);
    EXPECT_TRUE(install.compiled.empty());
}

// A component without packages needs no towers for its marker; compiled models are required only
// where there is a package.
TEST(ModelInstall, AFolderWithoutPackagesIsJustMarked) {
    const std::string vocab = R"({"a</w>": 0})";
    TestHttpServer server({Reply{.body = vocab}});
    ModelManifest manifest;
    ModelComponent tokenizer{"clip-tokenizer", "Tokenizer", "clip-tokenizer", false, {}, {}, {}};
    tokenizer.files = {test::fileFor("clip-tokenizer/vocab.json", vocab, server.url())};
    manifest.components = {tokenizer};
    Install install;
    install.run(manifest, manifest.components);
    EXPECT_TRUE(install.compiled.empty());
    EXPECT_TRUE(install.store(manifest).isInstalled("clip-tokenizer"));
}

// Components are finished one at a time, each with its own marker, so a failure in the second does
// not undo the first. The 404 is the last reply of the script and repeats for the remaining
// attempts; subject names the file that failed.
TEST(ModelInstall, AFailureLeavesEarlierComponentsInstalledAndLaterOnesUntouched) {
    const std::string vocab = R"({"a</w>": 0})";
    TestHttpServer server({Reply{.body = vocab}, Reply{.status = 404}});
    ModelManifest manifest;
    ModelComponent tokenizer{"clip-tokenizer", "Tokenizer", "clip-tokenizer", false, {}, {}, {}};
    tokenizer.files = {test::fileFor("clip-tokenizer/vocab.json", vocab, server.url())};
    manifest.components = {tokenizer, clipComponent(server, config, weights)};
    Install install;
    try {
        install.run(manifest, manifest.components);
        ADD_FAILURE() << "no error";
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.kind(), ModelStoreError::Kind::http);
        EXPECT_EQ(error.subject(), "clip/CLIP.mlpackage/config.json");
    }
    ModelStore store = install.store(manifest);
    EXPECT_TRUE(store.isInstalled("clip-tokenizer"));
    EXPECT_FALSE(store.isInstalled("clip"));
    EXPECT_FALSE(fs::exists(install.at("clip/.quorrel-verified-clip")));
}

// The compiler's error comes out of install before the marker is written. The downloaded files
// stay, so a later install can go on from them without fetching.
TEST(ModelInstall, AFailedCompileWritesNoMarkerButKeepsTheFiles) {
    TestHttpServer server({Reply{.body = config}, Reply{.body = weights}});
    ModelManifest manifest;
    manifest.components = {clipComponent(server, config, weights)};
    Install install;
    install.failCompile = true;
    EXPECT_THROW(install.run(manifest, manifest.components), Error);
    EXPECT_FALSE(install.store(manifest).isInstalled("clip"));
    EXPECT_EQ(readBytes(install.at("clip/CLIP.mlpackage/model.safetensors")), weights);
    EXPECT_FALSE(fs::exists(install.at("clip/CLIP-image.mlmodelc")));
}

// A component folder that is a symbolic link (to another disk, say) is followed: the packages
// behind it are compiled before the marker is written.
TEST(ModelInstall, AComponentFolderThatIsALinkIsFollowed) {
    TestHttpServer server({Reply{.body = config}, Reply{.body = weights}});
    ModelManifest manifest;
    manifest.components = {clipComponent(server, config, weights)};
    Install install;
    TempFolder elsewhere;
    // The link is in place before the install, so the downloads land behind it too, and the towers
    // are then looked up by their real path.
    fs::create_directory_symlink(elsewhere.path(), install.at("clip"));
    install.run(manifest, manifest.components);

    EXPECT_EQ(install.compiled,
              (std::vector<std::string>{"CLIP.mlpackage image", "CLIP.mlpackage text"}));
    EXPECT_TRUE(fs::is_directory(elsewhere.path() / "CLIP-image.mlmodelc"));
    EXPECT_TRUE(fs::is_directory(elsewhere.path() / "CLIP-text.mlmodelc"));
    EXPECT_TRUE(install.store(manifest).isInstalled("clip"));
}

// A compile that leaves a package without its compiled models fails the install by name and
// writes no marker, so the next install tries again.
TEST(ModelInstall, NoMarkerWithoutTheCompiledModels) {
    TestHttpServer server({Reply{.body = config}, Reply{.body = weights}});
    ModelManifest manifest;
    manifest.components = {clipComponent(server, config, weights)};
    Install install;
    // Built directly instead of through Install::store, which would supply a compiler that writes
    // towers. This one returns normally and leaves nothing, so the store has to check the result
    // itself.
    ModelStore store(manifest, install.root.path(), install.waits.settings(),
                     [](const fs::path&, const fs::path&) {});
    try {
        store.install(manifest.components, {});
        ADD_FAILURE() << "no error";
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.kind(), ModelStoreError::Kind::notCompiled);
        EXPECT_EQ(std::string(error.what()),
                  "The CLIP model could not be compiled in " + install.at("clip").string() + ".");
    }
    EXPECT_FALSE(fs::exists(install.at("clip/.quorrel-verified-clip")));
    EXPECT_FALSE(store.isInstalled("clip"));
}

// The path evil/../../outside.txt climbs out of the component folder and then out of the root,
// ending in the root's parent. The component is refused before the first request, so nothing is
// downloaded or written there.
TEST(ModelInstall, RefusesAComponentWhosePathsLeaveItsFolder) {
    TestHttpServer server({Reply{.body = "x"}});
    ModelManifest manifest;
    ModelComponent evil{"evil", "Evil", "evil", false, {}, {}, {}};
    evil.files = {test::fileFor("evil/../../outside.txt", "x", server.url())};
    manifest.components = {evil};
    Install install;
    EXPECT_THROW(install.run(manifest, manifest.components), DecodingError);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fs::exists(install.root.path().parent_path() / "outside.txt"));
}

// The whole road with the real compiler: the tiny reference checkpoint is served like the hub,
// and the component ends with both compiled towers beside its package and its marker.
TEST(ModelInstall, InstallsAndCompilesARealPackage) {
    const fs::path fixtures = fs::path(QUORREL_FIXTURES_DIR) / "clip";
    const std::string tinyConfig = readBytes(fixtures / "tiny.mlpackage" / "config.json");
    const std::string tinyWeights = readBytes(fixtures / "tiny.mlpackage" / "model.safetensors");
    const std::string vocab = readBytes(fixtures / "tokenizer" / "vocab.json");
    const std::string merges = readBytes(fixtures / "tokenizer" / "merges.txt");
    // The replies follow the order of the components in the manifest below: the two files of clip,
    // then vocab and merges of the tokenizer.
    TestHttpServer server({Reply{.body = tinyConfig}, Reply{.body = tinyWeights},
                           Reply{.body = vocab}, Reply{.body = merges}});
    ModelManifest manifest;
    ModelComponent tokenizer{"clip-tokenizer", "Tokenizer", "clip-tokenizer", false, {}, {}, {}};
    tokenizer.files = {test::fileFor("clip-tokenizer/vocab.json", vocab, server.url("/v")),
                       test::fileFor("clip-tokenizer/merges.txt", merges, server.url("/m"))};
    manifest.components = {clipComponent(server, tinyConfig, tinyWeights), tokenizer};

    TempFolder root;
    RecordedWaits waits;
    // With no compile function given, the store uses its own compiler. The fixture's
    // tiny.mlpackage is served under the name CLIP.mlpackage, which is why the towers are called
    // CLIP-image and CLIP-text.
    ModelStore store(manifest, root.path(), waits.settings());
    store.install(manifest.startComponents(), {});

    EXPECT_TRUE(store.canStart());
    EXPECT_TRUE(fs::exists(root.path() / "clip" / "CLIP-image.mlmodelc" / "model.json"));
    EXPECT_TRUE(fs::exists(root.path() / "clip" / "CLIP-text.mlmodelc" / "model.json"));
    EXPECT_EQ(store.folder("clip-tokenizer"), root.path() / "clip-tokenizer");
}

} // namespace
} // namespace quorrel
