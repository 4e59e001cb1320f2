// The built-in sound classifier on labelled clips: espeak-ng speech in several voices and
// languages (alone and over music or noise), sox music with and without a sung-like line,
// noise, silence and room tone. tests/fixtures/speech/generate.py makes them afresh.
#include "analysis/SpeechDetector.h"
#include "runtime/SoundClassifier.h"
#include "support/Facility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

struct Clip {
    std::string name;
    std::string label; // "speech" or "other"
    std::string split; // "tune" or "held"
    std::vector<float> samples;
};

bool haveTool(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class SpeechFixtures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!haveTool("espeak-ng") || !haveTool("sox") || !fs::exists("/usr/bin/python3"))
            return;
        char pattern[] = "/tmp/quorrel-speech-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        s_folder = pattern;
        const std::string command = "/usr/bin/python3 '" QUORREL_FIXTURES_DIR
                                    "/speech/generate.py' '" +
                                    s_folder.string() + "'";
        if (std::system(command.c_str()) != 0)
            return;
        std::ifstream manifest(s_folder / "manifest.tsv");
        std::string line;
        while (std::getline(manifest, line)) {
            std::istringstream fields(line);
            Clip clip;
            std::getline(fields, clip.name, '\t');
            std::getline(fields, clip.label, '\t');
            std::getline(fields, clip.split, '\t');
            std::ifstream raw(s_folder / (clip.name + ".f32"), std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), {});
            clip.samples.resize(bytes.size() / sizeof(float));
            std::memcpy(clip.samples.data(), bytes.data(), clip.samples.size() * sizeof(float));
            s_clips.push_back(std::move(clip));
        }
    }
    static void TearDownTestSuite() {
        if (!s_folder.empty())
            fs::remove_all(s_folder);
        s_clips.clear();
    }
    void SetUp() override {
        if (s_clips.empty())
            QUORREL_SKIP_WITHOUT_FACILITY() << "espeak-ng, sox or /usr/bin/python3 is missing";
    }

    static inline fs::path s_folder;
    static inline std::vector<Clip> s_clips;
};

TEST_F(SpeechFixtures, SpeechClipsReachAQuarterAndOthersStayBelow) {
    std::ostringstream table;
    for (const char* split : {"tune", "held"}) {
        table << (std::strcmp(split, "tune") == 0 ? "tuning clips\n" : "held-out clips\n");
        for (const auto& clip : s_clips) {
            if (clip.split != split)
                continue;
            const auto share = SpeechDetector::speechFraction(clip.samples, 16000);
            ASSERT_TRUE(share.has_value()) << clip.name;
            char row[160];
            std::snprintf(row, sizeof row, "  %-42s %-6s %.2f\n", clip.name.c_str(),
                          clip.label.c_str(), *share);
            table << row;
            if (clip.label == "speech")
                EXPECT_GE(*share, 0.25) << clip.name;
            else
                EXPECT_LT(*share, 0.25) << clip.name;
        }
    }
    std::cout << table.str();
}

// Writes the window features of every clip for tests/fixtures/speech/calibrate.py.
TEST_F(SpeechFixtures, WritesFeaturesForCalibrationWhenAsked) {
    const char* target = std::getenv("QUORREL_SPEECH_FEATURES");
    if (!target)
        GTEST_SKIP() << "QUORREL_SPEECH_FEATURES is not set";
    std::ofstream out(target);
    for (const auto& clip : s_clips)
        for (const auto& features : SoundFeatures::windows(clip.samples, 16000)) {
            out << clip.name << ',' << clip.label << ',' << clip.split;
            for (double value : features)
                out << ',' << value;
            out << '\n';
        }
    EXPECT_TRUE(out.good());
}

} // namespace
} // namespace quorrel
