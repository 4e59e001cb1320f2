// Sort benchmark: one whole sort (scan, pass 1, organising) of a generated corpus with the
// basic engine or with CLIP: files per second, peak memory, the window used, CPU utilisation
// ((user + sys) / wall / usable processors) and the engine's own timing lines.
//
//   bench_sort CORPUS [--clip PACKAGE.mlpackage] [--tokenizer DIR] [--concurrency N] [--quiet]
//
// Without --concurrency the window is the hardware profile's. --quiet leaves out the log.
// Make a corpus with tools/gen-sort-corpus CORPUS. With --clip, the package (for example the
// ViT-B/32-sized random checkpoint of tools/clip-reference.py) is compiled first and the
// tokenizer defaults to the test fixture's. The output goes to a scratch folder, removed after.

#include "analysis/CLIPTokenizer.h"
#include "analysis/ClipMatcher.h"
#include "catalogue/Diag.h"
#include "engine/SortEngine.h"
#include "engine/StageClock.h"
#include "platform/system/Allocator.h"
#include "platform/system/Processors.h"
#include "runtime/ClipCompiler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace quorrel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return t.tv_sec + t.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

fs::path scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorrel-sort-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

std::shared_ptr<SortEngine> clipEngine(const fs::path& package, const fs::path& tokenizer,
                                       const fs::path& work) {
    const auto start = Clock::now();
    const auto compiled = ClipCompiler::compilePackage(package, work);
    std::fprintf(stderr, "compiled the CLIP package in %.1f s\n", secondsSince(start));
    const auto loading = Clock::now();
    auto tokens =
        std::make_shared<const CLIPTokenizer>(tokenizer / "vocab.json", tokenizer / "merges.txt");
    auto matcher = std::make_shared<const ClipMatcher>(compiled.at(0), compiled.at(1), tokens,
                                                       ClipMatcher::Embeddings{});
    auto engine = SortEngine::create(SortMode::quick, matcher, nullptr);
    std::fprintf(stderr, "loaded the CLIP engine in %.1f s (theme and label prompts embedded)\n",
                 secondsSince(loading));
    return engine;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SORT_BENCH_DEFAULT_MALLOC"))
        Allocator::bound(); // as quorrel-sort does
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_sort CORPUS [--clip PACKAGE] [--tokenizer DIR] "
                             "[--concurrency N]\n");
        return 2;
    }
    const fs::path corpus = fs::absolute(argv[1]);
    std::optional<fs::path> package;
    fs::path tokenizer =
        fs::path(__FILE__).parent_path().parent_path() / "tests/fixtures/clip/tokenizer";
    std::optional<std::int64_t> concurrency;
    bool quiet = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--quiet") {
            quiet = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        ++i;
        if (option == "--clip")
            package = fs::absolute(argv[i]);
        else if (option == "--tokenizer")
            tokenizer = fs::absolute(argv[i]);
        else if (option == "--concurrency")
            concurrency = std::atoll(argv[i]);
    }

    const fs::path work = scratch();
    setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);
    Diag::setEnabled(true);
    auto engine = package ? clipEngine(*package, tokenizer, work) : SortEngine::basic();
    const long peakBefore = peakMegabytes();

    SortOptions options({}, 3000, true, true);
    if (concurrency)
        options.concurrency = *concurrency;
    std::map<std::string, int> kinds;
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    const SortRun run =
        engine->sort({corpus}, options, work / "out", std::nullopt, [&](SortEvent event) {
            if (auto* a = event.as<SortEvent::Analyzed>())
                kinds[std::string(rawValue(a->file.kind))] += 1;
        });
    const double seconds = secondsSince(start);
    const double cpu = cpuSeconds() - cpuBefore;
    Diag::flush();

    std::printf("engine %s · %zu files (", package ? "CLIP" : "basic", run.files.size());
    for (const auto& [kind, count] : kinds)
        std::printf("%s %d ", kind.c_str(), count);
    std::printf(") · %d at once\n", static_cast<int>(options.concurrency));
    const long processors = Processors::current().usable();
    std::printf("whole sort %.1f s · %.1f files/s · peak memory %ld MiB (%ld MiB before the "
                "sort) · CPU %.0f %% of %ld processors\n",
                seconds, static_cast<double>(run.files.size()) / seconds, peakMegabytes(),
                peakBefore, 100.0 * cpu / seconds / static_cast<double>(processors), processors);
    if (quiet) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        return 0;
    }
    std::printf("-- the engine's log\n");
    std::ifstream log(Diag::url());
    for (std::string line; std::getline(log, line);)
        std::printf("%s\n", line.c_str());
    std::printf("-- video stages\n");
    for (const std::string& line : StageClock::report())
        std::printf("%s\n", line.c_str());

    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
