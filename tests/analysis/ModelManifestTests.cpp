#include "analysis/ModelManifest.h"

#include "analysis/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace quorrel {
namespace {

using test::readBytes;

std::string fileJson(const std::string& path) {
    return R"({"path": ")" + path +
           R"(", "url": "https://models.example/f", "sha256": "ab", "size": 10})";
}

std::string componentJson(const std::string& id, const std::string& extra,
                          const std::string& files = "") {
    return R"({"id": ")" + id + R"(", "title": "T", "folder": ")" + id +
           R"(", "preciseOnly": false)" + extra + R"(, "files": [)" + files + "]}";
}

std::vector<std::string> ids(const std::vector<ModelComponent>& components) {
    std::vector<std::string> out;
    for (const auto& c : components)
        out.push_back(c.id);
    return out;
}

TEST(ModelManifest, DecodesOptionalFlagsAsAbsentAndWritesThemBackOnlyWhenPresent) {
    const std::string text = R"({"version": 3, "extra": 1, "components": [)" +
                             componentJson("clip", "", fileJson("clip/a.bin")) + "," +
                             componentJson("later", R"(, "background": true, "onDemand": false)") +
                             "]}";
    const ModelManifest manifest = ModelManifest::decode(text);
    ASSERT_EQ(manifest.components.size(), 2u);
    EXPECT_EQ(manifest.version, 3);
    EXPECT_FALSE(manifest.components[0].background.has_value());
    EXPECT_FALSE(manifest.components[0].onDemand.has_value());
    EXPECT_EQ(manifest.components[1].background, std::optional<bool>(true));
    EXPECT_EQ(manifest.components[0].files.at(0).size, 10);

    const Json::Ordered written = manifest.toJson();
    EXPECT_FALSE(written["components"][0].contains("background"));
    EXPECT_TRUE(written["components"][1].contains("onDemand"));
    EXPECT_EQ(ModelManifest::decode(written.dump()), manifest);
}

TEST(ModelManifest, RefusesMissingKeysAndWrongTypes) {
    const std::string good = fileJson("c/a");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no version", R"({"components": []})"},
        {"version not an integer", R"({"version": 1.5, "components": []})"},
        {"no preciseOnly", R"({"version": 1, "components": [{"id": "c", "title": "T",
            "folder": "c", "files": []}]})"},
        {"no files", R"({"version": 1, "components": [{"id": "c", "title": "T", "folder": "c",
            "preciseOnly": false}]})"},
        {"no size", R"({"version": 1, "components": [)" +
                        componentJson("c", "", R"({"path": "c/a", "url": "https://x/a",
                        "sha256": "ab"})") +
                        "]}"},
        {"size as text", R"({"version": 1, "components": [)" +
                             componentJson("c", "", R"({"path": "c/a", "url": "https://x/a",
                             "sha256": "ab", "size": "10"})") +
                             "]}"},
        {"url not a URL", R"({"version": 1, "components": [)" +
                              componentJson("c", "", R"({"path": "c/a", "url": "not a url",
                              "sha256": "ab", "size": 1})") +
                              "]}"},
        {"flag as text", R"({"version": 1, "components": [)" +
                             componentJson("c", R"(, "onDemand": "yes")", good) + "]}"},
        {"not JSON", "{"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ModelManifest::decode(c.text), DecodingError) << c.name;
}

// Manifest paths decide where downloads are written: none may leave its component's folder.
TEST(ModelManifest, RefusesPathsOutsideTheComponentFolder) {
    const struct {
        const char* folder;
        const char* path;
        bool accepted;
    } cases[] = {
        {"clip", "clip/CLIP.mlpackage/config.json", true},
        {"clip", "clip/a.bin", true},
        {"clip", "/etc/passwd", false},
        {"clip", "clip/../other/a.bin", false},
        {"clip", "../clip/a.bin", false},
        {"clip", "clip/./a.bin", false},
        {"clip", "clip//a.bin", false},
        {"clip", "clip/", false},
        {"clip", "clip", false},
        {"clip", "other/a.bin", false},
        {"clip", "clipx/a.bin", false},
        {"..", "../a.bin", false},
        {"a/b", "a/b/c.bin", false},
        {"", "/a.bin", false},
    };
    for (const auto& c : cases) {
        ModelComponent component{"id", "T", c.folder, false, {}, {}, {}};
        component.files.push_back(ModelFile{c.path, "https://x/y", "ab", 1});
        if (c.accepted)
            EXPECT_NO_THROW(checkLayout(component)) << c.path;
        else
            EXPECT_THROW(checkLayout(component), DecodingError) << c.folder << " " << c.path;
    }
    ModelComponent slashId{"../x", "T", "clip", false, {}, {}, {}};
    EXPECT_THROW(checkLayout(slashId), DecodingError);

    const std::string text = R"({"version": 1, "components": [)" +
                             componentJson("c", "", fileJson("c/../../escape")) + "]}";
    EXPECT_THROW(ModelManifest::decode(text), DecodingError);
}

TEST(ModelManifest, ListsFollowTheFlagsInManifestOrder) {
    auto component = [](std::string id, bool preciseOnly, std::optional<bool> background,
                        std::optional<bool> onDemand) {
        return ModelComponent{id, "T", id, preciseOnly, background, onDemand, {}};
    };
    ModelManifest manifest;
    manifest.components = {
        component("clip", false, {}, {}),
        component("whisper-small", false, {}, {}),
        component("big", true, {}, {}),
        component("extra", false, true, {}),
        component("never", false, false, true),
        component("Whisper", false, {}, {}),
        component("mywhisper", false, {}, {}),
        component("whisper-precise", true, {}, {}),
        component("whisper-demand", false, {}, true),
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(manifest.componentsFor(SortMode::quick, false)),
              (V{"clip", "extra", "Whisper", "mywhisper"}));
    EXPECT_EQ(ids(manifest.componentsFor(SortMode::quick, true)),
              (V{"clip", "whisper-small", "extra", "Whisper", "mywhisper"}));
    EXPECT_EQ(ids(manifest.componentsFor(SortMode::precise, false)),
              (V{"clip", "big", "extra", "Whisper", "mywhisper"}));
    EXPECT_EQ(
        ids(manifest.componentsFor(SortMode::precise, true)),
        (V{"clip", "whisper-small", "big", "extra", "Whisper", "mywhisper", "whisper-precise"}));
    EXPECT_EQ(ids(manifest.startComponents()), (V{"clip", "Whisper", "mywhisper"}));

    ModelManifest allBackground;
    allBackground.components = {component("a", false, true, {}), component("b", false, true, {})};
    EXPECT_TRUE(allBackground.startComponents().empty());
}

TEST(ModelManifest, ComponentSizeSumsItsFilesAndStopsAtTheLargestValue) {
    ModelComponent component{"c", "T", "c", false, {}, {}, {}};
    EXPECT_EQ(component.size(), 0);
    component.files = {{"c/a", "https://x", "", 3'000'000'000}, {"c/b", "https://x", "", 5}};
    EXPECT_EQ(component.size(), 3'000'000'005);
    component.files.push_back({"c/c", "https://x", "", INT64_MAX});
    EXPECT_EQ(component.size(), INT64_MAX);
}

// The manifest the application ships: it must decode, name the two CLIP components, keep
// every file inside its folder, and give every pinned file a real digest.
TEST(ShippedManifest, DecodesWithBothClipComponentsAndPinnedDigests) {
    const std::filesystem::path path = std::filesystem::path(QUORREL_RESOURCES_DIR) / "models.json";
    const ModelManifest manifest = ModelManifest::decode(readBytes(path));

    std::set<std::string> seen;
    const std::regex digest("[0-9a-f]{64}");
    for (const ModelComponent& component : manifest.components) {
        seen.insert(component.id);
        EXPECT_NO_THROW(checkLayout(component)) << component.id;
        EXPECT_FALSE(component.files.empty()) << component.id;
        for (const ModelFile& file : component.files) {
            EXPECT_TRUE(file.url.starts_with("https://")) << file.url;
            // An unpinned entry is size 0 with an empty digest; a pinned one has both.
            const bool unpinned = file.size == 0 && file.sha256.empty();
            if (!unpinned) {
                EXPECT_TRUE(std::regex_match(file.sha256, digest)) << file.path;
                EXPECT_GT(file.size, 0) << file.path;
            }
        }
    }
    EXPECT_TRUE(seen.contains("clip"));
    EXPECT_TRUE(seen.contains("clip-tokenizer"));

    auto hasFile = [&](const std::string& id, const std::string& suffix) {
        for (const ModelComponent& component : manifest.components)
            if (component.id == id)
                for (const ModelFile& file : component.files)
                    if (file.path.ends_with(suffix))
                        return true;
        return false;
    };
    EXPECT_TRUE(hasFile("clip", ".mlpackage/config.json"));
    EXPECT_TRUE(hasFile("clip", ".mlpackage/model.safetensors"));
    EXPECT_TRUE(hasFile("clip-tokenizer", "/vocab.json"));
    EXPECT_TRUE(hasFile("clip-tokenizer", "/merges.txt"));
    EXPECT_EQ(ids(manifest.startComponents()),
              (std::vector<std::string>{"clip", "clip-tokenizer"}));
}

} // namespace
} // namespace quorrel
