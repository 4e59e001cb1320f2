#include "analysis/ModelMirror.h"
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

constexpr const char* hub = "https://huggingface.co/openai/clip-vit-base-patch32/resolve/0123abcd/";

TEST(ModelMirror, NamesAFileByItsPathInTheRevisionFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(hub) + "config.json", "config.json"},
        {std::string(hub) + "sub/dir/model.safetensors?download=true", "sub/dir/model.safetensors"},
        {"https://example.org/files/vocab.json", "vocab.json"},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(ModelMirror::relativeName(url), name) << url;
    EXPECT_EQ(ModelMirror::address("https://mirror.test/clip/", std::string(hub) + "a/b.txt"),
              "https://mirror.test/clip/a/b.txt");
    EXPECT_EQ(ModelMirror::folder("file:///srv/models%20here"), fs::path("/srv/models here"));
    EXPECT_TRUE(ModelMirror::isLocal("/srv/models"));
    EXPECT_FALSE(ModelMirror::isLocal("https://mirror.test"));
    EXPECT_THROW(ModelMirror::isLocal("models"), ModelMirror::MirrorError);
    EXPECT_THROW(ModelMirror::isLocal("ftp://mirror.test"), ModelMirror::MirrorError);
}

struct MirrorInstall {
    TempFolder root;
    TempFolder mirror;
    RecordedWaits waits;
    const std::string config = R"({"a": 1})";
    const std::string vocab = test::patternBytes(3000);
    ModelManifest manifest;

    MirrorInstall() {
        ModelComponent tokenizer{
            "clip-tokenizer", "Tokenizer", "clip-tokenizer", false, {}, {}, {}};
        tokenizer.files = {
            test::fileFor("clip-tokenizer/config.json", config, std::string(hub) + "config.json"),
            test::fileFor("clip-tokenizer/vocab.json", vocab, std::string(hub) + "vocab.json")};
        manifest.components = {tokenizer};
    }
    ModelStore store(const std::string& from) {
        return ModelStore(manifest, root.path(), waits.settings()).withMirror(from);
    }
};

TEST(ModelMirror, InstallsFromAFolderAndVerifiesEveryFile) {
    MirrorInstall install;
    writeBytes(install.mirror / "config.json", install.config);
    writeBytes(install.mirror / "vocab.json", install.vocab);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    const auto store = install.store("file://" + install.mirror.path().string());
    store.install(install.manifest.components, [&](std::int64_t done, std::int64_t total) {
        reports.emplace_back(done, total);
    });
    EXPECT_TRUE(store.isInstalled("clip-tokenizer"));
    EXPECT_EQ(readBytes(install.root / "clip-tokenizer/vocab.json"), install.vocab);
    ASSERT_FALSE(reports.empty());
    const auto total = static_cast<std::int64_t>(install.config.size() + install.vocab.size());
    EXPECT_EQ(reports.back(), std::make_pair(total, total));
}

TEST(ModelMirror, AWrongFileFromAFolderIsRefused) {
    MirrorInstall install;
    writeBytes(install.mirror / "config.json", install.config);
    writeBytes(install.mirror / "vocab.json", install.vocab + "x"); // one byte too many
    const auto store = install.store(install.mirror.path().string());
    try {
        store.install(install.manifest.components, {});
        FAIL() << "installed a file that is not the manifest's";
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.kind(), ModelStoreError::Kind::checksumMismatch);
    }
    EXPECT_FALSE(store.isInstalled("clip-tokenizer"));
    EXPECT_FALSE(fs::exists(install.root / "clip-tokenizer/vocab.json"));
}

TEST(ModelMirror, InstallsFromAnAddressInPlaceOfTheHub) {
    MirrorInstall install;
    TestHttpServer server({Reply{.body = install.config}, Reply{.body = install.vocab}});
    const auto store = install.store(server.url("/mirror/"));
    store.install(install.manifest.components, {});
    EXPECT_TRUE(store.isInstalled("clip-tokenizer"));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/mirror/config.json");
    EXPECT_EQ(seen[1].path, "/mirror/vocab.json");
}

} // namespace
} // namespace quorrel
