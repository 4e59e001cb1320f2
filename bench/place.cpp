// Placing 3,000 files into an output folder, against the system's cp of the same files in the
// same run: by hard link (same volume, against `cp -al`) and by copy onto another device
// (/dev/shm is tmpfs, against `cp -r`). Each iteration writes a fresh output folder; removing
// it is not timed. Run: bench_place [--benchmark_repetitions=5]
#include "organizer/Naming.h"
#include "organizer/Placement.h"
#include "organizer/RunRecord.h"
#include "organizer/SortRun.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace quorrel;

constexpr int fileCount = 3000;
constexpr int folderCount = 12;
constexpr std::size_t fileBytes = 16 * 1024;

// A source tree of `fileCount` files in `folderCount` folders, made once per base folder.
struct Tree {
    fs::path root;
    fs::path sources;
    std::vector<SortedFile> files;

    explicit Tree(const fs::path& base) {
        std::string pattern = (base / "quorrel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        sources = root / "sources";
        const std::string bytes(fileBytes, 'q');
        // As many output folders as source folders, so both sides fill folders of one size.
        std::vector<Category> categories;
        for (const Theme theme :
             {Theme::selfies, Theme::outfits, Theme::food, Theme::travel, Theme::nature,
              Theme::spaces, Theme::sport, Theme::hobby, Theme::work, Theme::text, Theme::other})
            categories.push_back(Category::theme(theme));
        categories.push_back(Category::music());
        for (int i = 0; i < fileCount; ++i) {
            const fs::path folder = sources / ("folder " + std::to_string(i % folderCount));
            fs::create_directories(folder);
            const fs::path path = folder / ("IMG_" + std::to_string(i) + ".JPG");
            std::ofstream(path, std::ios::binary) << bytes;
            files.emplace_back(i, path, 0, MediaKind::photo, Date{} + std::chrono::seconds(i),
                               categories[static_cast<std::size_t>(i % folderCount)],
                               std::vector<std::string>{"beach", "sunset"});
        }
        Organizer::assignNames(files, false);
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Tree& sameVolumeTree() {
    static Tree tree(fs::temp_directory_path());
    return tree;
}
Tree& otherDeviceTree() {
    static Tree tree("/dev/shm");
    return tree;
}

void run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        std::abort();
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

fs::path outputFolder() {
    return fs::temp_directory_path() / "quorrel-bench-output";
}

void place(benchmark::State& state, Tree& tree, SortedFile::LinkKind expected) {
    for (auto _ : state) {
        SortRun sortRun;
        sortRun.output = outputFolder();
        sortRun.sources = {tree.sources};
        sortRun.files = tree.files;
        Organizer::write(sortRun);
        state.PauseTiming();
        if (sortRun.files.front().link != expected)
            state.SkipWithError("files were not placed the expected way");
        fs::remove_all(sortRun.output);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void systemCopy(benchmark::State& state, Tree& tree, const char* flags) {
    for (auto _ : state) {
        run({"cp", flags, tree.sources.string(), outputFolder().string()});
        state.PauseTiming();
        fs::remove_all(outputFolder());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

// The part of a placement that is the run record alone (written twice: before and after).
void BM_EncodeRecord(benchmark::State& state) {
    SortRun sortRun;
    sortRun.output = outputFolder();
    sortRun.files = sameVolumeTree().files;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunRecord::encode(sortRun));
}

// The old-names list alone.
void BM_OldNamesText(benchmark::State& state) {
    SortRun sortRun;
    sortRun.output = outputFolder();
    sortRun.files = sameVolumeTree().files;
    for (auto _ : state)
        benchmark::DoNotOptimize(Organizer::oldNamesText(sortRun));
}

// The files alone, without the record and the list: what `cp -al` does.
void BM_PlaceFilesOnlyByHardLink(benchmark::State& state) {
    Tree& tree = sameVolumeTree();
    for (auto _ : state) {
        const fs::path output = outputFolder();
        fs::create_directory(output);
        std::string lastFolder;
        for (const SortedFile& file : tree.files) {
            const fs::path destination = output / file.relativePath;
            if (destination.parent_path() != lastFolder) {
                FileSystem::createFolders(FileOps::real(), destination.parent_path());
                lastFolder = destination.parent_path();
            }
            benchmark::DoNotOptimize(Organizer::placeOne(file.original, destination));
        }
        state.PauseTiming();
        fs::remove_all(output);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void BM_PlaceByHardLink(benchmark::State& state) {
    place(state, sameVolumeTree(), SortedFile::LinkKind::hardLink);
}
void BM_CpAl(benchmark::State& state) {
    systemCopy(state, sameVolumeTree(), "-al");
}
void BM_PlaceByCopyOntoAnotherDevice(benchmark::State& state) {
    place(state, otherDeviceTree(), SortedFile::LinkKind::copy);
}
void BM_CpR(benchmark::State& state) {
    systemCopy(state, otherDeviceTree(), "-r");
}

BENCHMARK(BM_PlaceByHardLink)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpAl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaceFilesOnlyByHardLink)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaceByCopyOntoAnotherDevice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpR)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OldNamesText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
