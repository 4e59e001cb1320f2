/*
 * Takes a tiny CLIP package from compiling through loading to embeddings, and checks each stage.
 * The suite's fixture compiles once and shares the two loaded towers; its tests send pictures or
 * token lists through embedding() and compare the vectors with stored references by expectClose().
 * Pooling and half-precision conversion are checked directly, without a model. The compiler tests
 * each work on their own copy of the package, because they damage it or put targets in place
 * beforehand, and they look at both the errors and what is left on disk.
 */
#include "platform/system/MemoryBudget.h"
#include "runtime/ClipCompiler.h"
#include "runtime/ClipEncoder.h"
#include "runtime/ClipTestSupport.h"
#include "runtime/ModelRuntime.h"
#include "runtime/PackedMatrix.h"
#include "runtime/Safetensors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace quorrel {
namespace {

using testing::clipExpected;
using testing::TemporaryFolder;

// The runtime computes in f32, the reference in f64. With weights stored in half precision
// (the default) the embeddings are within 4e-3 of the reference (the tiny towers measure below
// 1.7e-3); with f32 weights within 2e-5.
double referenceTolerance() {
    return PackedMatrix::defaultPrecision() == PackedMatrix::Precision::f16 ? 4e-3 : 2e-5;
}

// Dividing by 1 + |e| makes the error absolute near zero and relative for large values: a
// difference of 0.04 counts as 0.04 when 0 is expected, but as 0.01 when 3 is. The vector gives at
// most one failure, named by `what`. A size mismatch leaves this helper only; the calling test
// goes on.
void expectClose(const std::vector<float>& actual, const nlohmann::json& expected, double tolerance,
                 const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    double worst = 0.0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const double e = expected[i].get<double>();
        worst = std::max(worst, std::abs(actual[i] - e) / (1.0 + std::abs(e)));
    }
    EXPECT_LT(worst, tolerance) << what;
}

// Taking the names from the model's own description lets one helper serve both towers. Exceptions
// from predict() pass through, which the tests of rejected inputs depend on.
std::vector<float> embedding(const CompiledModel& model, FeatureValue input) {
    FeatureMap inputs;
    inputs.emplace(model.inputs().front().name, std::move(input));
    const FeatureMap out = model.predict(inputs);
    return std::get<MultiArray>(out.at(model.outputs().front().name)).floats;
}

// The shape is set to one row of 77 whatever the list holds, so the caller must pass 77 ids for
// shape and data to agree.
MultiArray ids(const nlohmann::json& list) {
    MultiArray array;
    array.type = ArrayType::int32;
    array.shape = {1, 77};
    for (const auto& id : list) {
        array.ints.push_back(id.get<std::int32_t>());
    }
    return array;
}

// The towers are reached through pointers to const and shared by the tests of this suite, so a
// test that needs to damage a compiled folder must make its own instead of using s_folder.
class ClipRuntime : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new TemporaryFolder;
        const auto package = testing::copyTinyPackage(s_folder->path());
        const auto written = ClipCompiler::compilePackage(package, s_folder->path());
        // Guards the two index accesses below.
        ASSERT_EQ(written.size(), 2u);
        // The order of the returned paths matters: the image tower comes first, the text tower
        // second.
        s_image = CompiledModel::load(written[0]);
        s_text = CompiledModel::load(written[1]);
    }
    static void TearDownTestSuite() {
        // The models go before the folder object, so neither outlives the folder it was loaded
        // from.
        s_image.reset();
        s_text.reset();
        delete s_folder;
    }
    static TemporaryFolder* s_folder;
    static std::shared_ptr<const CompiledModel> s_image;
    static std::shared_ptr<const CompiledModel> s_text;
};
TemporaryFolder* ClipRuntime::s_folder = nullptr;
std::shared_ptr<const CompiledModel> ClipRuntime::s_image;
std::shared_ptr<const CompiledModel> ClipRuntime::s_text;

TEST_F(ClipRuntime, CompilesTwoNamedModelsWithDescribedFeatures) {
    // The compiled folders take the package's stem, clip, and add the tower's name.
    EXPECT_TRUE(std::filesystem::is_directory(s_folder->path() / "clip-image.mlmodelc"));
    EXPECT_TRUE(std::filesystem::is_directory(s_folder->path() / "clip-text.mlmodelc"));

    ASSERT_EQ(s_image->inputs().size(), 1u);
    EXPECT_EQ(s_image->inputs()[0].name, "image");
    EXPECT_EQ(s_image->inputs()[0].type, FeatureType::image);
    EXPECT_EQ(s_image->inputs()[0].pixelsWide, 32);
    EXPECT_EQ(s_image->inputs()[0].pixelsHigh, 32);
    // One row of 12 values: the embedding of a single picture.
    EXPECT_EQ(s_image->outputs()[0].shape, (std::vector<std::int64_t>{1, 12}));

    ASSERT_EQ(s_text->inputs().size(), 1u);
    EXPECT_EQ(s_text->inputs()[0].name, "input_ids");
    EXPECT_EQ(s_text->inputs()[0].type, FeatureType::multiArray);
    EXPECT_EQ(s_text->inputs()[0].arrayType, ArrayType::int32);
    EXPECT_EQ(s_text->inputs()[0].shape, (std::vector<std::int64_t>{1, 77}));
    EXPECT_EQ(s_text->outputs()[0].name, "text_embeds");
}

TEST_F(ClipRuntime, ATowerReservesItsPackedWeightsInThePicturesBudgetWhileLoaded) {
    MemoryBudget& budget = MemoryBudget::pictures();
    for (const char* tower : {"clip-image.mlmodelc", "clip-text.mlmodelc"}) {
        // The fixture's towers are loaded as well and hold reservations of their own, so the test
        // looks at the change from here and not at the total.
        const std::int64_t before = budget.reserved();
        std::shared_ptr<const CompiledModel> model = CompiledModel::load(s_folder->path() / tower);
        const std::int64_t weights = static_cast<std::int64_t>(
            std::filesystem::file_size(s_folder->path() / tower / ClipEncoder::weightsFile));
        // Packed in f16 or f32 and padded to whole panels: some of the f32 file, never twice it.
        EXPECT_GT(budget.reserved() - before, 0) << tower;
        // With the check above, a weights file of 1,000 bytes would allow a reservation of 1 to
        // 1,999 bytes.
        EXPECT_LT(budget.reserved() - before, 2 * weights) << tower;
        // This must drop the last reference. If anything else kept the model alive, its
        // reservation would remain and the next check would fail.
        model.reset();
        EXPECT_EQ(budget.reserved(), before) << tower;
    }
}

// Starts from the reference's already prepared 32 x 32 pictures, so a failure here points at the
// tower's arithmetic and not at cropping or scaling.
TEST_F(ClipRuntime, ImageEmbeddingsMatchTheReference) {
    for (const auto& image : clipExpected()["images"]) {
        const RgbaImage prepared = testing::pictureOf(32, 32, image["prepared"]);
        expectClose(embedding(*s_image, prepared), image["embedding"], referenceTolerance(),
                    "picture " + std::to_string(image["width"].get<int>()) + "x" +
                        std::to_string(image["height"].get<int>()));
    }
}

TEST_F(ClipRuntime, TextEmbeddingsMatchTheReference) {
    int n = 0;
    for (const auto& text : clipExpected()["texts"]) {
        expectClose(embedding(*s_text, ids(text["ids"])), text["embedding"], referenceTolerance(),
                    "token list " + std::to_string(n++));
    }
}

// Compares the prepared pixels with the reference first, then embeds the result. That last
// comparison has its own bound of 5e-3, which leaves room for the few one-level pixel differences
// accepted before it.
TEST_F(ClipRuntime, PreparesPicturesByCentreCropAfterAspectScale) {
    for (const auto& image : clipExpected()["images"]) {
        const RgbaImage original =
            testing::pictureOf(image["width"], image["height"], image["rgba"]);
        const RgbaImage expected = testing::pictureOf(32, 32, image["prepared"]);
        const RgbaImage prepared = centreCropAndScale(original, 32, 32);
        ASSERT_EQ(prepared.width, 32);
        ASSERT_EQ(prepared.height, 32);
        int off = 0;
        for (std::size_t i = 0; i < prepared.pixels.size(); ++i) {
            // The bytes are promoted to int before the subtraction, so 3 - 5 gives -2 and does not
            // wrap around.
            const int d = std::abs(prepared.pixels[i] - expected.pixels[i]);
            EXPECT_LE(d, 1) << "byte " << i;
            off += d != 0;
        }
        // A 32 x 32 RGBA picture has 4,096 bytes; at most 8 of them may differ, and by one level
        // each.
        EXPECT_LE(off, 8) << "levels off by one";
        // The whole road, from the original picture.
        expectClose(embedding(*s_image, prepared), image["embedding"], 5e-3, "prepared picture");
    }
}

// Results computed on one thread serve as the baseline for four threads that share the same two
// models. The baseline holds the images first and then the texts, and `k` walks it in that same
// order in each round; changing one loop without the others would compare unrelated vectors.
TEST_F(ClipRuntime, PredictsFromManyThreadsAtOnce) {
    std::vector<std::vector<float>> single;
    for (const auto& image : clipExpected()["images"]) {
        single.push_back(embedding(*s_image, testing::pictureOf(32, 32, image["prepared"])));
    }
    for (const auto& text : clipExpected()["texts"]) {
        single.push_back(embedding(*s_text, ids(text["ids"])));
    }
    std::vector<std::thread> threads;
    // One counter per thread: each thread writes only its own element, so no lock is needed. The
    // counters are read after the joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // `t` is captured by value because the loop changes it while threads start. The rest is
        // captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                std::size_t k = 0;
                for (const auto& image : clipExpected()["images"]) {
                    const auto v =
                        embedding(*s_image, testing::pictureOf(32, 32, image["prepared"]));
                    for (std::size_t i = 0; i < v.size(); ++i) {
                        // The comparison adds 1 for a value more than 1e-5 from the baseline and 0
                        // otherwise, so small numeric differences pass.
                        mismatches[t] += std::abs(v[i] - single[k][i]) > 1e-5f;
                    }
                    ++k;
                }
                for (const auto& text : clipExpected()["texts"]) {
                    const auto v = embedding(*s_text, ids(text["ids"]));
                    for (std::size_t i = 0; i < v.size(); ++i) {
                        mismatches[t] += std::abs(v[i] - single[k][i]) > 1e-5f;
                    }
                    ++k;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST_F(ClipRuntime, RejectsInputsThatDoNotFit) {
    FeatureMap none;
    EXPECT_THROW(s_image->predict(none), ModelInputError);
    // One pixel too narrow for the 32 x 32 input.
    EXPECT_THROW(embedding(*s_image, RgbaImage(31, 32)), ModelInputError);
    // A token array where the image tower takes a picture: the wrong kind of feature.
    EXPECT_THROW(embedding(*s_image, ids(clipExpected()["texts"][0]["ids"])), ModelInputError);
    auto list = clipExpected()["texts"][0]["ids"];
    // Valid ids run from 0 to 49, so 50 is the first one past the end, and -1 below is the first
    // one before the start.
    list[3] = 50; // the vocabulary has 50 entries
    EXPECT_THROW(embedding(*s_text, ids(list)), ModelInputError);
    list[3] = -1;
    EXPECT_THROW(embedding(*s_text, ids(list)), ModelInputError);
    MultiArray shortList = ids(list);
    shortList.ints.resize(76);
    EXPECT_THROW(embedding(*s_text, shortList), ModelInputError);
}

// An end token of 2 selects the position of the highest id, even though 2 itself is not in the
// list: in the first case 49407 is highest, at position 3. With another end token the first match
// wins, so 40 is found at position 2 although 48 is the higher id. Ties go to the first position,
// and so does a list with no match.
TEST(ClipEncoderPooling, PoolsAtTheEndToken) {
    struct Case {
        std::vector<std::int32_t> ids;
        std::int64_t endToken;
        int position;
    };
    const Case cases[] = {
        {{49406, 320, 1125, 49407, 0, 0}, 2, 3}, // original convention: the highest id
        {{5, 9, 9, 1, 0, 0}, 2, 1},              // first of equal highest ids
        {{0, 0, 0, 0, 0, 0}, 2, 0},
        {{48, 3, 40, 7, 40, 0}, 40, 2}, // first end token
        {{48, 3, 4, 7, 1, 0}, 40, 0},   // none: the first position
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            ClipEncoder::pooledPosition(c.ids.data(), static_cast<int>(c.ids.size()), c.endToken),
            c.position);
    }
}

// The values sit at the edges of the half format: the largest finite number (0x7bff), the smallest
// and largest subnormals (0x0001 and 0x03ff), infinity and NaN. Subnormals are multiples of 2^-24,
// so 0x03ff is 1023 of them. The expected numbers are exact in f32, hence plain equality.
TEST(HalfPrecision, ConvertsExactly) {
    EXPECT_EQ(halfToFloat(0x3c00), 1.0f);
    EXPECT_EQ(halfToFloat(0xc000), -2.0f);
    EXPECT_EQ(halfToFloat(0x7bff), 65504.0f);
    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.0f, -24)); // smallest subnormal
    EXPECT_EQ(halfToFloat(0x03ff), std::ldexp(1023.0f, -24));
    // Negative zero compares equal to zero, so only the sign bit can show that the sign was kept.
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    EXPECT_TRUE(std::isinf(halfToFloat(0x7c00)));
    EXPECT_TRUE(std::isnan(halfToFloat(0x7e00)));
    // A bfloat16 is the upper half of an f32: 0x3f80 stands for the bits 0x3f800000, which are
    // 1.0.
    EXPECT_EQ(bfloat16ToFloat(0x3f80), 1.0f);
    EXPECT_EQ(bfloat16ToFloat(0xc040), -3.0f);
}

// ---- compiling ----

struct Checkpoint {
    // Maps tensor names to their dtype, shape and data_offsets, the start and end of the tensor's
    // bytes within `data`.
    nlohmann::json header;
    // The bytes after the header. Offsets count from its first byte, so they stay right when the
    // header changes length.
    std::string data;
};

// Splits a safetensors file into an 8-byte header length, the JSON header and the tensor bytes:
// with a length of 100, the JSON takes bytes 8 to 107 and the data starts at 108. It expects a
// well-formed file, so call it before writing any damage.
Checkpoint readCheckpoint(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t length = 0;
    std::memcpy(&length, bytes.data(), 8);
    return {nlohmann::json::parse(bytes.substr(8, length)), bytes.substr(8 + length)};
}

// Writes the parts back with a length that matches the new header text. A nonzero `lengthOverride`
// is stored as the length instead, while header and data are written unchanged, so that only the
// length is false; 0 means the true size.
void writeCheckpoint(const std::filesystem::path& file, const Checkpoint& c,
                     std::uint64_t lengthOverride = 0) {
    const std::string header = c.header.dump();
    const std::uint64_t length = lengthOverride ? lengthOverride : header.size();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&length), 8);
    out << header << c.data;
}

// The file is read completely before it is reopened and truncated. The temporary stream closes at
// the end of its statement, so the edited file is complete when this returns.
void editJson(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json json = testing::readJsonFile(file);
    edit(json);
    std::ofstream(file, std::ios::trunc) << json.dump();
}

// Each case applies one kind of damage to a fresh copy of the package. Compiling must then throw
// ModelFormatError with the given fragment in its message, which ties the failure to the intended
// check and not to some other one.
TEST(ClipCompiler, RejectsCheckpointsThatDoNotFitTheirConfiguration) {
    const std::string fc1 = "vision_model.encoder.layers.1.mlp.fc1.weight";
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& package)> damage;
        const char* message; // a part of the error's sentence
    };
    // Turns an edit of the tensor header into damage to a package. The data and the length field
    // stay consistent, so the edited entry is the only thing wrong. `edit` is captured by value
    // because the returned function outlives this call.
    const auto header = [](std::function<void(nlohmann::json&)> edit) {
        return [edit](const std::filesystem::path& package) {
            auto c = readCheckpoint(package / "model.safetensors");
            edit(c.header);
            writeCheckpoint(package / "model.safetensors", c);
        };
    };
    const Case cases[] = {
        {"config names a wider MLP",
         [](const std::filesystem::path& p) {
             editJson(p / "config.json",
                      [](nlohmann::json& j) { j["vision_config"]["intermediate_size"] = 41; });
         },
         "tensor vision_model.encoder.layers.0.mlp.fc1.weight has shape [40, 24], expected [41, "
         "24]"},
        {"config names a third layer",
         [](const std::filesystem::path& p) {
             // Layers are numbered from 0 and the checkpoint has two, so the first tensor missed
             // belongs to layers.2.
             editJson(p / "config.json",
                      [](nlohmann::json& j) { j["text_config"]["num_hidden_layers"] = 3; });
         },
         "tensor text_model.encoder.layers.2.layer_norm1.weight is missing, expected [16]"},
        {"unknown activation",
         [](const std::filesystem::path& p) {
             editJson(p / "config.json",
                      [](nlohmann::json& j) { j["text_config"]["hidden_act"] = "relu"; });
         },
         "the activation relu is not supported"},
        {"heads do not divide the width",
         [](const std::filesystem::path& p) {
             // The vision width is 24, which 5 does not divide; the remainder is 4.
             editJson(p / "config.json",
                      [](nlohmann::json& j) { j["vision_config"]["num_attention_heads"] = 5; });
         },
         "not a multiple of the 5 heads"},
        {"header length past the cap",
         [](const std::filesystem::path& p) {
             // 2^40 must be stopped by the cap on the header's length. The next case uses 2^20,
             // which has to pass that cap and fail against the file's size, so the two checks are
             // told apart by their messages.
             writeCheckpoint(p / "model.safetensors", readCheckpoint(p / "model.safetensors"),
                             std::uint64_t(1) << 40);
         },
         "is longer than"},
        {"header length past the end",
         [](const std::filesystem::path& p) {
             writeCheckpoint(p / "model.safetensors", readCheckpoint(p / "model.safetensors"),
                             1u << 20);
         },
         "runs past the end"},
        {"byte range past the data",
         header([&](nlohmann::json& h) { h[fc1]["data_offsets"][1] = 1u << 30; }),
         "outside the data"},
        {"byte count that does not fit the shape", header([&](nlohmann::json& h) {
             // 40 x 23 makes 920 values, while the byte range still covers 40 x 24 = 960.
             h[fc1]["shape"] = {40, 23};
         }),
         "expected"},
        {"overlapping tensors", header([&](nlohmann::json& h) {
             // Moves the bias onto the start of the weight but keeps its byte count, so its range
             // still fits its own shape and only the overlap is wrong.
             auto& other = h["vision_model.encoder.layers.1.mlp.fc1.bias"];
             const auto size = other["data_offsets"][1].get<std::uint64_t>() -
                               other["data_offsets"][0].get<std::uint64_t>();
             const auto start = h[fc1]["data_offsets"][0].get<std::uint64_t>();
             other["data_offsets"] = {start, start + size};
         }),
         "overlap"},
        {"integer dtype for a weight", header([&](nlohmann::json& h) {
             // An integer type of the stored width, so that only the type is wrong.
             const auto& range = h[fc1]["data_offsets"];
             const auto bytes = range[1].get<std::uint64_t>() - range[0].get<std::uint64_t>();
             // 40 x 24 values in 3,840 bytes are four bytes each, which makes I32 the matching
             // width; otherwise the weight is taken as two bytes each and becomes I16.
             h[fc1]["dtype"] = bytes == 40 * 24 * 4 ? "I32" : "I16";
         }),
         "expected F32, F16 or BF16"},
        {"a stray tensor", header([&](nlohmann::json& h) {
             // An empty tensor needs no bytes and overlaps nothing, so its name is the only reason
             // to refuse it.
             h["vision_model.extra"] = {{"dtype", "F32"}, {"shape", {0}}, {"data_offsets", {0, 0}}};
         }),
         "tensor vision_model.extra is not part of a CLIP checkpoint"},
        {"not JSON",
         [](const std::filesystem::path& p) { std::ofstream(p / "config.json") << "{"; },
         "config.json is not valid JSON"},
        {"no checkpoint",
         [](const std::filesystem::path& p) { std::filesystem::remove(p / "model.safetensors"); },
         "could not be opened"},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const auto package = testing::copyTinyPackage(folder.path());
        c.damage(package);
        // A try block is used because the message is checked too. An exception of another type is
        // not caught here and fails the test.
        try {
            ClipCompiler::compilePackage(package, folder.path());
            ADD_FAILURE() << c.what << ": compiled";
        } catch (const ModelFormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
        }
        // Nothing written, no temporary left behind.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename());
        }
        // The source package must be the only entry left, so a failure after one tower was written
        // would show up here.
        EXPECT_EQ(names, std::vector<std::string>{"clip.mlpackage"}) << c.what;
    }
}

// A target counts as present by its folder alone: the image folder made here holds no model, yet
// it is left as it is and only the text tower is written. The returned list names just what this
// call wrote, so a second call returns nothing.
TEST(ClipCompiler, LeavesPresentTargetsAndWritesOnlyMissingOnes) {
    TemporaryFolder folder;
    const auto package = testing::copyTinyPackage(folder.path(), "encoders");
    const auto targets = ClipCompiler::targets(package, folder.path());
    EXPECT_EQ(targets[0].filename(), "encoders-image.mlmodelc");
    EXPECT_EQ(targets[1].filename(), "encoders-text.mlmodelc");

    std::filesystem::create_directory(targets[0]);
    // A marker file: it would vanish if the compiler replaced the folder.
    std::ofstream(targets[0] / "mine") << "kept";
    const auto written = ClipCompiler::compilePackage(package, folder.path());
    EXPECT_EQ(written, std::vector<std::filesystem::path>{targets[1]});
    EXPECT_TRUE(std::filesystem::exists(targets[0] / "mine"));
    EXPECT_TRUE(ClipCompiler::compilePackage(package, folder.path()).empty());
    EXPECT_NO_THROW(CompiledModel::load(targets[1]));
}

TEST(ClipCompiledModel, RefusesDamagedFolders) {
    TemporaryFolder folder;
    const auto package = testing::copyTinyPackage(folder.path());
    const auto written = ClipCompiler::compilePackage(package, folder.path());
    ASSERT_EQ(written.size(), 2u);
    const auto image = written[0];
    const auto text = written[1];

    // Cuts off four bytes, the size of one f32, so even a single missing weight has to be noticed
    // on loading.
    std::filesystem::resize_file(image / "weights.bin",
                                 std::filesystem::file_size(image / "weights.bin") - 4);
    EXPECT_THROW(CompiledModel::load(image), ModelFormatError);
    // The weights were written for two layers, so a description that names three no longer fits
    // them.
    editJson(text / "model.json", [](nlohmann::json& j) { j["tower"]["layers"] = 3; });
    EXPECT_THROW(CompiledModel::load(text), ModelFormatError);
    editJson(text / "model.json", [](nlohmann::json& j) { j["format"] = "something-else"; });
    EXPECT_THROW(CompiledModel::load(text), ModelFormatError);
    // A folder that does not exist gives the same error type as a damaged one, so callers can
    // handle both in one place.
    EXPECT_THROW(CompiledModel::load(folder.path() / "absent.mlmodelc"), ModelFormatError);
}

} // namespace
} // namespace quorrel
