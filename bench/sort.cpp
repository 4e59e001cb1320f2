// Sort benchmark: one whole sort (scan, pass 1, organising) of a generated corpus with the
// basic engine or with CLIP: files per second, peak memory, the window used, CPU utilisation
// ((user + sys) / wall / usable processors) and the engine's own timing lines.
//
//   bench_sort CORPUS [--clip PACKAGE.mlpackage] [--tokenizer DIR] [--concurrency N] [--quiet]
//              [--memory-trace FILE] [--results FILE]
//
// Without --concurrency the window is the hardware profile's. --quiet leaves out the log.
// --memory-trace writes, every 20 ms of the sort, one line: the seconds since its start, the
// resident memory (anonymous and file-backed, MiB), what the pictures' budget holds (MiB), how
// many calls wait for it, what is reserved in it (MiB) and the share of the usable processors
// busy since the line before (%); at the end it prints the sample at the resident peak.
// --results writes where each file was put, one path under the output folder a line, sorted, to
// compare the sorts of two builds.
// Make a corpus with tools/gen-sort-corpus CORPUS. With --clip, the package (for example the
// ViT-B/32-sized random checkpoint of tools/clip-reference.py) is compiled first and the
// tokenizer defaults to the test fixture's. The output goes to a scratch folder, removed after.

#include "analysis/CLIPTokenizer.h"
#include "analysis/ClipMatcher.h"
#include "catalogue/Diag.h"
#include "engine/SortEngine.h"
#include "engine/StageClock.h"
#include "platform/system/Allocator.h"
#include "platform/system/MemoryBudget.h"
#include "platform/system/Processors.h"
#include "runtime/ClipCompiler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// One line of /proc/self/status ("RssAnon:", "RssFile:"), in MiB; 0 when missing.
long statusMegabytes(const std::string& text, std::string_view key) {
    const std::size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + key.size()) / 1024;
}

// Samples the resident memory and the pictures' budget on its own thread while it lives.
class MemoryTrace {
public:
    explicit MemoryTrace(const fs::path& file) : m_out(file), m_thread([this] { run(); }) {}
    ~MemoryTrace() {
        m_stop = true;
        m_thread.join();
        std::printf("memory trace: resident peak %ld MiB (anonymous %ld, file %ld) at %.1f s, "
                    "the pictures' budget holding %ld MiB then (at most %ld MiB in the sort)\n",
                    m_peak.anon + m_peak.file, m_peak.anon, m_peak.file, m_peak.seconds,
                    m_peak.held, m_mostHeld);
    }

private:
    struct Sample {
        double seconds = 0;
        double cpu = 0;
        long anon = 0;
        long file = 0;
        long held = 0;
    };
    void run() {
        const auto start = Clock::now();
        const double processors = static_cast<double>(Processors::current().usable());
        double lastSeconds = 0;
        double lastCpu = cpuSeconds();
        while (!m_stop) {
            std::ifstream status("/proc/self/status");
            const std::string text((std::istreambuf_iterator<char>(status)),
                                   std::istreambuf_iterator<char>());
            const MemoryBudget& budget = MemoryBudget::pictures();
            const Sample sample{secondsSince(start), cpuSeconds(),
                                statusMegabytes(text, "RssAnon:"),
                                statusMegabytes(text, "RssFile:"), budget.held() >> 20};
            const double busy =
                sample.seconds > lastSeconds
                    ? 100.0 * (sample.cpu - lastCpu) / (sample.seconds - lastSeconds) / processors
                    : 0.0;
            lastSeconds = sample.seconds;
            lastCpu = sample.cpu;
            m_out << sample.seconds << ' ' << sample.anon << ' ' << sample.file << ' '
                  << sample.held << ' ' << budget.waiting() << ' ' << (budget.reserved() >> 20)
                  << ' ' << static_cast<int>(busy) << '\n';
            if (sample.anon + sample.file > m_peak.anon + m_peak.file)
                m_peak = sample;
            m_mostHeld = std::max(m_mostHeld, sample.held);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::ofstream m_out;
    std::atomic<bool> m_stop = false;
    Sample m_peak;
    long m_mostHeld = 0;
    std::thread m_thread; // last: starts once the fields above are made
};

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
    std::optional<fs::path> memoryTrace;
    std::optional<fs::path> results;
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
        else if (option == "--memory-trace")
            memoryTrace = fs::absolute(argv[i]);
        else if (option == "--results")
            results = fs::absolute(argv[i]);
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
    std::optional<MemoryTrace> trace;
    if (memoryTrace)
        trace.emplace(*memoryTrace);
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    const SortRun run =
        engine->sort({corpus}, options, work / "out", std::nullopt, [&](SortEvent event) {
            if (auto* a = event.as<SortEvent::Analyzed>())
                kinds[std::string(rawValue(a->file.kind))] += 1;
        });
    const double seconds = secondsSince(start);
    const double cpu = cpuSeconds() - cpuBefore;
    trace.reset();
    Diag::flush();
    if (results) {
        std::vector<std::string> placed;
        for (const auto& entry : fs::recursive_directory_iterator(work / "out"))
            if (entry.is_regular_file())
                placed.push_back(fs::relative(entry.path(), work / "out").string());
        std::sort(placed.begin(), placed.end());
        std::ofstream out(*results);
        for (const std::string& line : placed)
            out << line << '\n';
    }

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
