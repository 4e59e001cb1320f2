#include "analysis/CLIPTokenizer.h"

#include "catalogue/Json.h"
#include "platform/CorruptFileError.h"
#include "platform/files/FileSystem.h"
#include "runtime/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace quorrel {
namespace {

const std::filesystem::path tokenizerFixtures = testing::clipFixtures() / "tokenizer";

CLIPTokenizer tiny() {
    return CLIPTokenizer(tokenizerFixtures / "vocab.json", tokenizerFixtures / "merges.txt");
}

// The text ids between the start and the end token; checks the frame around them.
std::vector<std::int32_t> textIds(const std::vector<std::int32_t>& ids) {
    EXPECT_EQ(ids.size(), 77u);
    EXPECT_EQ(ids.front(), 48);
    const auto end = std::find(ids.begin(), ids.end(), 49);
    EXPECT_NE(end, ids.end());
    for (auto it = end + 1; it != ids.end(); ++it) {
        EXPECT_EQ(*it, 0);
    }
    return {ids.begin() + 1, end};
}

TEST(CLIPTokenizer, EncodesTextsIntoTheirIds) {
    const auto tokenizer = tiny();
    EXPECT_EQ(tokenizer.startToken(), 48);
    EXPECT_EQ(tokenizer.endToken(), 49);
    struct Case {
        const char* text;
        std::vector<std::int32_t> ids;
    };
    const Case cases[] = {
        {"a photo of a cat", {1, 15, 16, 1, 6}},
        {"  A\tPhoto\n\nOF  a \u3000 CAT\u2028", {1, 15, 16, 1, 6}}, // case and white space
        {"", {}},
        {" \t\n ", {}},
        {"cat's", {6, 18}},         // the apostrophe suffix is its own pre-token
        {"2024", {21, 22, 21, 23}}, // one digit per pre-token
        {"wow!!", {26, 27}},        // both marks in one pre-token
        {"cab", {5}},               // "b</w>" is not in the vocabulary: dropped
        // The first line of merges, "g s</w>", is never a merge (it would give "do" + "gs</w>");
        // "o g", listed twice, keeps its later rank (else "d" + "og").
        {"dogs", {32, 20}},
        {"É", {40}},                            // lower-cased, then bytes C3 A9 as "Ã©"
        {"—", {41}},                            // bytes E2 80 94 as "âĢĶ"
        {"<|endoftext|>", {31, 10, 10}},        // one pre-token, merged like any word
        {"<|ENDOFTEXT|> cat", {31, 10, 10, 6}}, // the pattern ignores case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textIds(tokenizer.encode(c.text)), c.ids) << c.text;
    }
}

TEST(CLIPTokenizer, CutsTextsToSeventyFiveIds) {
    const auto tokenizer = tiny();
    std::string text;
    for (int i = 0; i < 75; ++i) {
        text += "a ";
    }
    auto ids = tokenizer.encode(text);
    EXPECT_EQ(textIds(ids), std::vector<std::int32_t>(75, 1));
    EXPECT_EQ(ids.back(), 49); // no padding left

    ids = tokenizer.encode(text + "cat photo");
    EXPECT_EQ(textIds(ids), std::vector<std::int32_t>(75, 1));
    EXPECT_EQ(ids.back(), 49);
}

TEST(CLIPTokenizer, MergesEachPreTokenOnceAcrossThreads) {
    const auto tokenizer = tiny();
    const std::size_t before = tokenizer.cachedCount();
    std::vector<std::vector<std::int32_t>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&tokenizer, &result] { result = tokenizer.encode("photo"); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(textIds(result), std::vector<std::int32_t>{15});
    }
    EXPECT_EQ(tokenizer.cachedCount(), before + 1);
}

TEST(CLIPTokenizer, FailsOnFilesItCannotUse) {
    testing::TemporaryFolder folder;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder.path() / name, std::ios::binary) << bytes;
        return folder.path() / name;
    };
    const auto merges = tokenizerFixtures / "merges.txt";
    const auto vocab = tokenizerFixtures / "vocab.json";
    const auto specials = std::string(R"("<|startoftext|>": 1, "<|endoftext|>": 2)");

    EXPECT_THROW(CLIPTokenizer(folder.path() / "absent.json", merges), FileSystemError);
    EXPECT_THROW(CLIPTokenizer(vocab, folder.path() / "absent.txt"), FileSystemError);
    EXPECT_THROW(CLIPTokenizer(write("a.json", "[1, 2]"), merges), DecodingError);
    EXPECT_THROW(CLIPTokenizer(write("b.json", "{" + specials + ", \"x\": 1.5}"), merges),
                 DecodingError);
    EXPECT_THROW(CLIPTokenizer(write("c.json", "{" + specials + ", \"x\": 4294967296}"), merges),
                 DecodingError);
    EXPECT_THROW(CLIPTokenizer(write("d.json", "{" + specials), merges), DecodingError);
    EXPECT_THROW(CLIPTokenizer(vocab, write("m.txt", "#version\n\xff\xfe a\n")), CorruptFileError);
    try {
        CLIPTokenizer(write("e.json", R"({"<|startoftext|>": 1, "a</w>": 2})"), merges);
        ADD_FAILURE() << "no end token accepted";
    } catch (const CorruptFileError& error) {
        EXPECT_STREQ(error.what(),
                     "The file couldn’t be opened because it isn’t in the correct format.");
    }
    EXPECT_NO_THROW(CLIPTokenizer(write("f.json", "{" + specials + "}"), write("n.txt", "")));
}

// Opt-in: QUORREL_CLIP_PACKAGE names a real checkpoint folder that also holds the real
// "vocab.json" and "merges.txt" (as the model hub ships openai/clip-vit-base-patch32).
TEST(CLIPTokenizer, RealVocabularyEncodesAPhotoOfACat) {
    const char* folder = std::getenv("QUORREL_CLIP_PACKAGE");
    if (!folder || !*folder) {
        GTEST_SKIP() << "QUORREL_CLIP_PACKAGE is not set";
    }
    const CLIPTokenizer tokenizer(std::filesystem::path(folder) / "vocab.json",
                                  std::filesystem::path(folder) / "merges.txt");
    const auto ids = tokenizer.encode("a photo of a cat");
    const std::vector<std::int32_t> expected{49406, 320, 1125, 539, 320, 2368, 49407};
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.begin() + 7), expected);
    EXPECT_EQ(std::count(ids.begin() + 7, ids.end(), 0), 70);
}

} // namespace
} // namespace quorrel
