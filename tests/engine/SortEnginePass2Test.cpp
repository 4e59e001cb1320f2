// The sort run hands over to the refining pass: a whole sort with one scripted describer over a
// real photo, read back from the written folder.

#include "engine/SortEngine.h"

#include "analysis/AnalysisFakes.h"
#include "analysis/Describer.h"
#include "engine/EngineTestSupport.h"
#include "organizer/History.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

TEST(SortEnginePass2, ASortWithADescriberRefinesAndRenames) {
    testing::PrivateHome home;
    const fs::path in = home / "in";
    fs::create_directories(in);
    ASSERT_TRUE(fixtures::saveImage(fixtures::solidImage(900, 600, 0x3366aaff), in / "IMG_1.jpg"));
    fixtures::writeBytes(in / "notes.txt", "shopping list");

    const auto model = std::make_shared<testing::ScriptedModel>(
        [](const std::string&, const RgbaImage& image) {
            // The photo's own thumbnail, 768 pixels on its longer side.
            EXPECT_EQ(image.width, 768);
            return std::string(R"({"category": "Nature", "description": "blue sky only"})");
        },
        "tiny-vlm");
    auto engine = SortEngine::create(SortMode::quick, nullptr, nullptr,
                                     {std::make_shared<const Describer>(model, nullptr)});
    engine->setAnalyzer([](const SortEngine&, const MediaItem& item, const SortOptions&,
                           Pass1Watch&) {
        return SortEngine::Analysis{SortEngine::Pending{SortEngine::fallback(item), std::nullopt},
                                    nullptr};
    });

    std::string grammar;
    const SortRun run =
        engine->sort({in}, SortOptions({}, 3000, true, true), home / "out", std::nullopt,
                     [&](SortEvent event) { grammar += "saonrxf"[event.value.index()]; });
    EXPECT_EQ(grammar, "saaonnrf");
    EXPECT_EQ(model->calls().size(), 1u);
    EXPECT_EQ(run.model, "tiny-vlm");

    const SortRun record = Organizer::load(home / "out");
    ASSERT_EQ(record.files.size(), 2u);
    const SortedFile& photo =
        record.files[0].kind == MediaKind::photo ? record.files[0] : record.files[1];
    EXPECT_EQ(photo.category, Category::theme(Theme::nature));
    EXPECT_EQ(photo.relativePath, "Nature/Nature_01_blue-sky-only.jpg");
    EXPECT_TRUE(fs::exists(home / "out" / photo.relativePath));
    EXPECT_EQ(home.logged("pass 2: start"), (std::vector<std::string>{"pass 2: start · 1 files"}));
}

} // namespace
} // namespace quorrel
