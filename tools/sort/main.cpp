// quorrel-sort: sorts folders from the terminal, as the application does, without a window.
//
//   quorrel-sort FOLDER... [--output DIR] [--keep-names] [--custom NAMES] [--media-only]
//   quorrel-sort --install-models
//
// --output DIR    put the sorted folder inside DIR (default: ~/Quorrel)
// --keep-names    placed files keep their own names
// --custom NAMES  comma-separated folder names; photos go to the best-matching one (needs CLIP)
// --media-only    leave out files that are not photos, videos or audio
// --install-models  download, verify and compile the models a sort uses, then stop (from the
//                   mirror in QUORREL_MODEL_MIRROR when set: a folder or an https address)
// --help          print the usage on standard output
//
// Uses CLIP when its models are installed in the model store, else the basic engine, and says
// which. Progress goes to standard error, one line per analysed file; the output folder is
// printed on standard output at the end. Exit status 1 with one line on standard error when a
// source does not exist or holds nothing to sort, or the output cannot be written; 2 for a
// usage error.

#include "analysis/ModelMirror.h"
#include "analysis/ModelStore.h"
#include "catalogue/Diag.h"
#include "catalogue/MediaScanner.h"
#include "engine/SortEngine.h"
#include "organizer/Naming.h"
#include "platform/files/Resources.h"
#include "platform/system/Allocator.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

using namespace quorrel;
namespace fs = std::filesystem;

using Organizer::printable;

constexpr std::string_view customNeedsClip =
    "quorrel-sort: custom folders need the CLIP models; without them every photo goes to Other. "
    "Install them with: quorrel-sort --install-models\n";

constexpr std::string_view usageText =
    "usage: quorrel-sort FOLDER... [--output DIR] [--keep-names] [--custom NAMES] [--media-only]\n"
    "       quorrel-sort --install-models\n";

// A usage error: the usage on standard error, status 2.
int usage() {
    std::fputs(usageText.data(), stderr);
    return 2;
}

int fail(const std::string& sentence) {
    std::fprintf(stderr, "quorrel-sort: %s\n", printable(sentence).c_str());
    return 1;
}

std::vector<std::string> splitNames(std::string_view text) {
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            comma = text.size();
        names.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// The model store, fetching from the mirror QUORREL_MODEL_MIRROR names, if any.
ModelStore openStore() {
    return ModelStore::fromManifestFile(Resources::file("models.json"), ModelStore::defaultRoot())
        .withMirror(ModelMirror::fromEnvironment());
}

// Downloads what the start of a sort needs, with a progress line on standard error.
int installModels() {
    try {
        const ModelStore store = openStore();
        int lastPercent = -1;
        store.install(
            store.manifest().startComponents(), [&](std::int64_t done, std::int64_t total) {
                const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
                if (percent != lastPercent) {
                    lastPercent = percent;
                    std::fprintf(stderr, "\rmodels: %3d%% of %lld MB", percent,
                                 static_cast<long long>(total / 1000000));
                }
            });
        std::fprintf(stderr, "\nmodels: installed in %s\n",
                     printable(store.root().native()).c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\n");
        return fail(error.what());
    }
}

// The CLIP engine when its models are installed, else the basic one; says which, and that
// custom folders cannot be matched without CLIP.
std::shared_ptr<SortEngine> makeEngine(bool customFolders) {
    try {
        ModelStore store = openStore();
        std::shared_ptr<SortEngine> engine = SortEngine::load(store);
        std::fprintf(stderr, "engine: CLIP\n");
        return engine;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "engine: basic, without CLIP (%s)\n", printable(error.what()).c_str());
        if (customFolders)
            std::fputs(customNeedsClip.data(), stderr);
        return SortEngine::basic();
    }
}

} // namespace

int main(int argc, char** argv) {
    Allocator::bound();
    bool allFiles = true;
    bool keepNames = false;
    std::vector<std::string> customFolders;
    std::optional<fs::path> outputBase;
    std::vector<fs::path> sources;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText.data(), stdout);
            return 0;
        }
        if ((arg == "--output" || arg == "--custom") && i + 1 >= argc)
            return usage();
        if (arg == "--output")
            outputBase = fs::path(argv[++i]);
        else if (arg == "--custom")
            customFolders = splitNames(argv[++i]);
        else if (arg == "--keep-names")
            keepNames = true;
        else if (arg == "--media-only")
            allFiles = false;
        else if (arg == "--install-models" && argc == 2)
            return installModels();
        else if (arg.starts_with("--"))
            return usage();
        else
            sources.emplace_back(std::string(arg));
    }
    if (sources.empty())
        return usage();

    std::error_code error;
    for (fs::path& source : sources) {
        if (!fs::exists(source, error))
            return fail(source.string() + " does not exist.");
        source = fs::absolute(source, error).lexically_normal();
    }
    if (MediaScanner::list(sources, MediaScanner::maxFiles, allFiles).urls.empty())
        return fail(allFiles ? "There is nothing to sort in that folder."
                             : "No photos, videos or audio there. Leave out --media-only to "
                               "sort documents too.");

    std::optional<fs::path> output;
    if (outputBase) {
        const fs::path base = fs::absolute(*outputBase, error).lexically_normal();
        fs::create_directories(base, error);
        if (error || ::access(base.c_str(), W_OK | X_OK) != 0)
            return fail("Cannot write into " + base.string() + ".");
        output = Organizer::outputRoot(sources, std::chrono::system_clock::now(), {}, base);
    }

    Diag::setEnabled(true);
    std::fprintf(stderr, "log: %s\n", printable(Diag::url().native()).c_str());
    std::shared_ptr<SortEngine> engine = makeEngine(!customFolders.empty());

    std::size_t total = 0;
    std::size_t done = 0;
    auto onEvent = [&](SortEvent event) {
        if (auto* scanned = event.as<SortEvent::Scanned>()) {
            total = scanned->items.size();
            std::fprintf(stderr, "%zu files to sort\n", total);
        } else if (auto* analyzed = event.as<SortEvent::Analyzed>()) {
            const SortedFile& file = analyzed->file;
            std::string words;
            for (const std::string& word : file.words)
                words += (words.empty() ? "" : " ") + word;
            std::fprintf(stderr, "[%zu/%zu] %s · %s · %s\n", ++done, total,
                         printable(file.category.folderName()).c_str(), printable(words).c_str(),
                         printable(file.original.filename().native()).c_str());
        } else if (auto* stalled = event.as<SortEvent::Stalled>()) {
            std::fprintf(stderr, "the %s step hung and is off for the rest of this sort\n",
                         stalled->step.c_str());
        }
    };

    SortRun run;
    try {
        run = engine->sort(sources,
                           SortOptions(customFolders, MediaScanner::maxFiles, !keepNames, allFiles),
                           output, std::nullopt, onEvent);
    } catch (const std::exception& failure) {
        Diag::log("sort: failed · " + Diag::describe(failure));
        Diag::flush();
        return fail(failure.what());
    }
    std::size_t skipped = 0;
    for (const SortedFile& file : run.files)
        skipped += file.link == SortedFile::LinkKind::skipped;
    std::fprintf(stderr, "%zu files sorted", run.files.size() - skipped);
    if (skipped)
        std::fprintf(stderr, ", %zu could not be placed", skipped);
    for (const std::string& note : run.notes)
        std::fprintf(stderr, " · %s", printable(note).c_str());
    std::fprintf(stderr, "\n");
    std::printf("%s\n", printable(run.output.native()).c_str());
    Diag::flush();
    return 0;
}
