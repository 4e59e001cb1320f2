#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace quorrel {
namespace {

using fixtures::TempDir;

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs quorrel-sort with a home, data and state folder of its own inside `dir` (so no models are
// installed), its standard output and error caught in files there.
Outcome runSort(const TempDir& dir, const std::string& arguments) {
    const std::string home = (dir / "home").string();
    const std::string command = "HOME='" + home + "' XDG_DATA_HOME='" + home +
                                "/data' XDG_STATE_HOME='" + home + "/state' '" +
                                QUORREL_SORT_COMMAND + "' " + arguments + " >'" +
                                (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(dir / "out"),
            readText(dir / "err")};
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(SortCommand, HelpPrintsTheUsageOnStandardOutput) {
    TempDir dir;
    for (const char* flag : {"--help", "-h"}) {
        const Outcome outcome = runSort(dir, flag);
        EXPECT_EQ(outcome.status, 0) << flag;
        EXPECT_TRUE(outcome.out.starts_with("usage: quorrel-sort FOLDER...")) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_EQ(runSort(dir, "--bogus").status, 2);
}

TEST(SortCommand, CustomFoldersWithoutClipSaySoOnce) {
    TempDir dir;
    std::filesystem::create_directories(dir / "pile");
    std::ofstream(dir / "pile/notes.txt") << "notes";
    const Outcome outcome =
        runSort(dir, "'" + (dir / "pile").string() + "' --output '" + (dir / "sorted").string() +
                         "' --custom 'Beach, Family'");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "custom folders need the CLIP models"), 1u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "quorrel-sort --install-models"), 1u);
}

} // namespace
} // namespace quorrel
