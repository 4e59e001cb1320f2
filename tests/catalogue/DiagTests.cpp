#include "catalogue/Diag.h"

#include "catalogue/Json.h"
#include "platform/Error.h"
#include "platform/files/FileSystem.h"
#include "platform/system/HttpClient.h"
#include "platform/system/MachineInfo.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

using fixtures::readBytes;
using fixtures::writeBytes;

// The length of a process's first line: "yyyy-MM-dd HH:mm:ss.SSS +0.0s " + message + "\n".
std::size_t firstLineLength(const std::string& message) {
    return 30 + message.size() + 1;
}

// A fresh state folder and home for each test; Diag forgets its first-use values.
class DiagTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_root / "home");
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_STATE_HOME", (m_root / "state").c_str(), 1);
        unsetenv("QUORREL_LOG");
        Diag::detail::resetForTesting();
    }
    void TearDown() override { Diag::detail::resetForTesting(); }

    fs::path folder() const { return m_root / "state" / "Quorrel"; }

    fixtures::TempDir m_dir;
    const fs::path m_root = m_dir.path();
};

TEST_F(DiagTest, FilesLiveInTheStateFolder) {
    EXPECT_EQ(Diag::directory(), folder());
    EXPECT_EQ(Diag::url(), folder() / "quorrel.log");
    EXPECT_EQ(Diag::previousURL(), folder() / "quorrel.1.log");

    unsetenv("XDG_STATE_HOME");
    Diag::detail::resetForTesting();
    EXPECT_EQ(Diag::directory(), m_root / "home" / ".local/state/Quorrel");

    setenv("XDG_STATE_HOME", "relative/state", 1);
    Diag::detail::resetForTesting();
    EXPECT_EQ(Diag::directory(), m_root / "home" / ".local/state/Quorrel");
}

TEST_F(DiagTest, EchoesToStandardErrorOnlyForExactlyOne) {
    struct Case {
        const char* value; // nullptr: unset
        bool echoed;
    };
    for (Case c : {Case{nullptr, false}, Case{"1", true}, Case{"true", false}, Case{"01", false},
                   Case{"", false}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("QUORREL_LOG", c.value, 1);
        else
            unsetenv("QUORREL_LOG");
        Diag::detail::resetForTesting();
        EXPECT_EQ(Diag::echo(), c.echoed);

        ::testing::internal::CaptureStderr();
        Diag::log("models: loading · clip");
        Diag::flush();
        std::string echoed = ::testing::internal::GetCapturedStderr();
        if (c.echoed)
            EXPECT_TRUE(
                std::regex_match(echoed, std::regex(R"(\S+ \S+ \+0\.0s models: loading · clip\n)")))
                << echoed;
        else
            EXPECT_EQ(echoed, "");
        EXPECT_FALSE(fs::exists(m_root / "state")) << "disabled log touched the disk";
    }
}

TEST_F(DiagTest, WritesOneFormattedLinePerMessage) {
    Diag::setEnabled(true);
    ::testing::internal::CaptureStderr();
    Diag::log("sort: start · 3 files");
    Diag::log("two\nlines");
    Diag::flush();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    std::string text = readBytes(Diag::url());
    std::regex expected(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \+0\.0s sort: start · 3 files\n)"
                        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \+\d+\.\ds two\nlines\n)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    EXPECT_EQ(text.size(), firstLineLength("sort: start · 3 files") + 31 + 9);
    EXPECT_FALSE(fs::exists(Diag::previousURL()));
}

TEST_F(DiagTest, RotatesOnlyWhenTheLineWouldPassTheLimit) {
    struct Case {
        std::string message;
        std::int64_t spare; // bytes left below the limit, minus the line's own
        bool rotated;
    };
    const std::string ascii = "pass 1: done";
    const std::string multibyte = "é日本🙂"; // 4 characters, 2 + 3 + 3 + 4 = 12 bytes
    const std::vector<Case> cases = {
        {ascii, 0, false},     // exactly 1,000,000 bytes afterwards
        {ascii, -1, true},     // 1,000,001
        {multibyte, 0, false}, // counting characters instead of bytes would also pass this
        {multibyte, -1, true}, // and fail this one
        {ascii, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " " + std::to_string(c.spare));
        fs::remove_all(folder());
        fs::create_directories(folder());
        const std::int64_t existing = Diag::maxBytes -
                                      static_cast<std::int64_t>(firstLineLength(c.message)) +
                                      (c.spare < 0 ? 1 : -c.spare);
        writeBytes(Diag::url(), std::string(static_cast<std::size_t>(existing), 'x'));
        writeBytes(Diag::previousURL(), "older\n");

        Diag::detail::resetForTesting();
        Diag::setEnabled(true);
        Diag::log(c.message);
        Diag::flush();

        std::string current = readBytes(Diag::url());
        if (c.rotated) {
            EXPECT_EQ(current.size(), firstLineLength(c.message));
            EXPECT_TRUE(current.ends_with(c.message + "\n"));
            EXPECT_EQ(fs::file_size(Diag::previousURL()), static_cast<std::uintmax_t>(existing));
        } else {
            EXPECT_EQ(static_cast<std::int64_t>(current.size()),
                      existing + static_cast<std::int64_t>(firstLineLength(c.message)));
            EXPECT_LE(static_cast<std::int64_t>(current.size()), Diag::maxBytes);
            EXPECT_EQ(readBytes(Diag::previousURL()), "older\n");
        }
    }
}

TEST_F(DiagTest, AFolderThatCannotBeMadeDropsLinesUntilItCan) {
    writeBytes(m_root / "state", "a file where the folder should be");
    Diag::setEnabled(true);
    Diag::log("dropped");
    Diag::flush();
    EXPECT_TRUE(fs::is_regular_file(m_root / "state"));

    fs::remove(m_root / "state");
    Diag::log("kept");
    Diag::flush();
    std::string text = readBytes(Diag::url());
    EXPECT_TRUE(text.ends_with("s kept\n")) << text;
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST_F(DiagTest, LinesFromManyThreadsArriveWholeAndInSubmissionOrder) {
    Diag::setEnabled(true);
    constexpr int threads = 8, perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                Diag::log("t" + std::to_string(t) + " n" + std::to_string(i));
        });
    for (auto& worker : workers)
        worker.join();
    Diag::flush();

    std::istringstream in(readBytes(Diag::url()));
    std::vector<int> next(threads, 0);
    std::regex pattern(R"(\S+ \S+ \+\d+\.\ds t(\d+) n(\d+))");
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, pattern)) << line;
        int t = std::stoi(match[1]), n = std::stoi(match[2]);
        EXPECT_EQ(n, next[t]++) << line;
        ++count;
    }
    EXPECT_EQ(count, threads * perThread);
}

TEST_F(DiagTest, ReportJoinsBothFilesOldestFirst) {
    std::string empty = Diag::report();
    EXPECT_TRUE(empty.starts_with("Quorrel diagnostics · ")) << empty;
    EXPECT_TRUE(empty.ends_with("\n\n(no log yet)\n")) << empty;
    EXPECT_TRUE(std::regex_search(empty, std::regex(R"(^Quorrel diagnostics · \d{4}-\d\d-\d\d )"
                                                    R"(\d\d:\d\d:\d\d\.\d{3}\napp .*\ncpu .*\n)"
                                                    R"(gpu .*\n\n)")))
        << empty;

    fs::create_directories(folder());
    writeBytes(Diag::previousURL(), "old line\n");
    writeBytes(Diag::url(), "new line\n");
    EXPECT_TRUE(Diag::report().ends_with("\n\nold line\nnew line\n"));

    writeBytes(Diag::previousURL(), "bad \xff byte\n");
    EXPECT_TRUE(Diag::report().ends_with("\n\nnew line\n"));

    fs::remove(Diag::url());
    EXPECT_TRUE(Diag::report().ends_with("\n\n(no log yet)\n"));
}

TEST_F(DiagTest, ReportIncludesLinesStillQueued) {
    Diag::setEnabled(true);
    for (int i = 0; i < 50; ++i)
        Diag::log("line " + std::to_string(i));
    EXPECT_TRUE(Diag::report().ends_with("s line 49\n"));
}

TEST_F(DiagTest, ThreadsMayKeepLoggingWhileTheProcessExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Diag::setEnabled(true);
            Diag::log("exit: start");
            Diag::flush();
            for (int t = 0; t < 4; ++t)
                std::thread([] {
                    for (;;)
                        Diag::log("exit: still logging");
                }).detach();
            Diag::log("exit: leaving");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DiagFormatTest, ElapsedSecondsHaveOneDecimalInEveryLocale) {
    struct Case {
        double seconds;
        const char* text;
    };
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (!std::setlocale(LC_ALL, locale))
            continue;
        for (Case c : {Case{0, "0.0"}, Case{9.96, "10.0"}, Case{12.34, "12.3"}, Case{0.04, "0.0"},
                       Case{3600.25, "3600.2"}})
            EXPECT_EQ(Diag::detail::elapsedText(c.seconds), c.text) << locale << " " << c.seconds;
    }
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(DiagFormatTest, MachineDescriptionHasThreeLines) {
    MachineInfo info;
    info.productName = "ThinkPad X1";
    info.processorBrand = "Intel(R) Core(TM) i7";
    info.processorCount = 8;
    info.activeProcessorCount = 6;
    info.memoryBytes = 15ull * (1ull << 30) + (1ull << 29); // 15.5 GB
    info.graphicsDevices = {"i915 (8086:46a6)", "amdgpu (1002:73bf)"};
    info.kernelRelease = "6.1.0-18-amd64";
    info.thermalState = 2;
    info.lowPowerMode = true;
    std::string text = Diag::detail::machineText(info);
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(app \S+ \(\S+\) · x86_64 · ThinkPad X1\n)"
                         R"(cpu Intel\(R\) Core\(TM\) i7 · 8 threads \(6 active\) · 16 GB\n)"
                         R"(gpu i915 \(8086:46a6\), amdgpu \(1002:73bf\) · Linux 6\.1\.0-18-amd64)"
                         R"( · thermal 2 · low power true)")))
        << text;

    std::string unknown = Diag::detail::machineText(MachineInfo{});
    EXPECT_TRUE(std::regex_match(
        unknown, std::regex(R"(app \S+ \(\S+\) · x86_64 · \?\n)"
                            R"(cpu \? · \? threads \(\? active\) · \? GB\n)"
                            R"(gpu none · Linux \? · thermal 0 · low power false)")))
        << unknown;

    std::string real = Diag::machine();
    EXPECT_EQ(std::count(real.begin(), real.end(), '\n'), 2) << real;
    EXPECT_TRUE(real.starts_with("app ")) << real;
    // A build from a checkout names its commit.
    EXPECT_EQ(real.find("(?)"), std::string::npos) << real;
    EXPECT_NE(real.find("\ncpu "), std::string::npos);
    EXPECT_NE(real.find("\ngpu "), std::string::npos);
}

class LocalError : public std::exception {
public:
    const char* what() const noexcept override { return "local"; }
};

TEST(DiagFormatTest, DescribesErrors) {
    EXPECT_EQ(Diag::describe(Cancelled()), "cancelled");
    EXPECT_EQ(Diag::describe(std::system_error(ENOENT, std::generic_category(), "open")),
              "system_error generic 2");
    EXPECT_EQ(Diag::describe(
                  fs::filesystem_error("copy", std::error_code(EXDEV, std::system_category()))),
              "filesystem_error system 18");
    EXPECT_EQ(Diag::describe(DecodingError("The key \"x\" is missing.")),
              "DecodingError quorrel 0");
    EXPECT_EQ(Diag::describe(std::runtime_error("x")), "runtime_error quorrel 0");
    EXPECT_EQ(Diag::describe(LocalError()), "LocalError quorrel 0");
    // Our own errors keep the code of the library that failed.
    EXPECT_EQ(Diag::describe(FileSystemError(ENOSPC, "write", "/out/a")),
              "FileSystemError errno 28");
    EXPECT_EQ(Diag::describe(NetworkError("The download failed (timeout).", 28)),
              "NetworkError curl 28");
    EXPECT_EQ(Diag::describe(NetworkError("The request timed out.")), "NetworkError quorrel 0");
}

} // namespace
} // namespace quorrel
