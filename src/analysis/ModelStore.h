#pragma once

#include "analysis/FileDownloader.h"
#include "analysis/ModelManifest.h"
#include "catalogue/SortMode.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// Where models are computed. This build computes every model on the processor.
enum class ComputeUnits { cpuOnly };
std::string_view toString(ComputeUnits units); // "cpuOnly"

// The scheduling class of a group of tasks.
enum class TaskPriority { background, utility, medium, high };

// Compiles a model package folder (holding "config.json" and "model.safetensors") into the
// compiled models of its towers that are missing from `folder`, each written beside its target
// and moved into place; a compiled model already there is left as it is. Throws on failure.
using ModelCompiler =
    std::function<void(const std::filesystem::path& package, const std::filesystem::path& folder)>;

// The one object that knows where the downloaded models live and whether each component is
// installed. Layout under `root`: one folder per component (`ModelComponent::folder`, shared by
// several components if the manifest says so); each manifest file at root/path, its partial
// download at root/path + ".part"; the marker ".quorrel-verified-" + id in the component's
// folder, holding the component's signature (one "path:sha256" line per file in manifest
// order, joined by "\n", no final line feed); a folder's legacy marker ".quorrel-verified"
// (read, never written); and each model package "<base>.mlpackage" compiled beside itself as
// "<base>-image.mlmodelc" and "<base>-text.mlmodelc".
//
// A component counts as installed only through its marker; model files are never re-hashed to
// answer that. The store's fields are fixed once it is shared (set `themesURL` before), it holds
// no lock, and every query reads the disk afresh, so any thread may call it. Installing and
// pruning write disjoint folders: the install only folders the manifest names, pruning only
// folders it does not name. Held by shared_ptr for the life of the application.
class ModelStore {
public:
    // The hardware profile of this build: constants, apart from the pass-1 window.
    static constexpr bool isAppleSilicon = false;
    static constexpr bool runsWhisper = false;
    static constexpr ComputeUnits computeUnits = ComputeUnits::cpuOnly;
    static constexpr SortMode recommendedMode = SortMode::quick;
    // Files pass 1 analyses at once: every model runs on the processor, so one file per
    // processor the process may use (pass1ConcurrencyFor the running process, read once).
    static std::int64_t pass1Concurrency();
    // The rule: the processors allowed, cut down to the control group's quota rounded up, then
    // at least pass1ConcurrencyFloor and at most pass1ConcurrencyCeiling.
    static std::int64_t pass1ConcurrencyFor(long processors, std::optional<double> quota);
    static constexpr std::int64_t pass1ConcurrencyFloor = 2;
    static constexpr std::int64_t pass1ConcurrencyCeiling = 16;
    static constexpr std::optional<TaskPriority> pass1Priority = TaskPriority::utility;
    // The machine's physical memory in GiB (bytes / 2^30).
    static double physicalMemoryGB();

    // `themesURL` absent. `downloads` and `compiler` are for tests and tools; without a
    // compiler, the CLIP runtime's own is used.
    ModelStore(ModelManifest manifest, std::filesystem::path root, DownloadSettings downloads = {},
               ModelCompiler compiler = {});
    // Reads and decodes the manifest file; `themesURL` = its folder + "clip-themes.json".
    // Throws FileSystemError or DecodingError.
    static ModelStore fromManifestFile(const std::filesystem::path& manifestFile,
                                       std::filesystem::path root);
    // $XDG_DATA_HOME/Quorrel/models, $XDG_DATA_HOME defaulting to ~/.local/share.
    static std::filesystem::path defaultRoot();

    const std::filesystem::path& root() const { return m_root; }
    const ModelManifest& manifest() const { return m_manifest; }
    const std::optional<std::filesystem::path>& themesURL() const { return m_themesURL; }
    const DownloadSettings& downloads() const { return m_downloads; }
    // The same store fetching its files from `mirror` (ModelMirror; empty: the manifest's own
    // addresses).
    ModelStore withMirror(std::string mirror) const;
    void setThemesURL(std::optional<std::filesystem::path> url) { m_themesURL = std::move(url); }

    // root + the folder of the first component with this identifier.
    std::optional<std::filesystem::path> folder(std::string_view id) const;
    // Whether the component's marker holds its signature exactly, or, without a readable
    // marker of its own, whether the folder's legacy marker holds every line of it. Never throws.
    bool isInstalled(const ModelComponent& component) const;
    bool isInstalled(std::string_view id) const;
    // isInstalled for each, in order, stopping at the first that is not; true for none.
    bool allVerified(const std::vector<ModelComponent>& components) const;
    bool canStart() const;
    bool isReady(SortMode mode) const;
    // Bytes of every file of the start components, installed or not.
    std::int64_t startBytes() const;
    // Bytes of the files of the mode's components that are not installed.
    std::int64_t missingBytes(SortMode mode) const;
    // Deletes every folder under the root that the manifest does not name and that holds a
    // verification marker; returns the names it really deleted, in listing order. Never throws.
    std::vector<std::string> pruneUnused() const;

    // The lower-case hexadecimal SHA-256 of a whole file. Throws FileSystemError.
    static std::string sha256(const std::filesystem::path& file);
    // The marker text of a component.
    static std::string signature(const ModelComponent& component);

    // Installs every component of the list that is not installed yet: files already in place
    // with the right digest are kept, the others downloaded (resumed, verified, three attempts);
    // then the component's model packages are compiled and its marker is written. Progress is
    // (bytes done, bytes total) over the components still to install; (0, 0) once when there
    // are none, (total, total) at the end. Runs on the calling thread, one download at a time;
    // the callback is called on that thread. Throws the first failure: ModelStoreError,
    // NetworkError, FileSystemError, DecodingError for a component whose paths leave its
    // folder, a compile error, ModelStoreError::notCompiled when a package of the component
    // still lacks a compiled model (no marker is written then), or Cancelled. Components finished
    // before a failure stay installed.
    void install(const std::vector<ModelComponent>& components,
                 const std::function<void(std::int64_t, std::int64_t)>& progress,
                 std::stop_token stop = {}) const;
    void install(SortMode mode, const std::function<void(std::int64_t, std::int64_t)>& progress,
                 std::stop_token stop = {}) const;
    // Fetches one file to `destination` with up to three attempts: a checksum mismatch deletes
    // the partial file and retries at once; any other failure keeps it and retries after the
    // pause. The verified file replaces the destination in one atomic rename.
    void download(const ModelFile& file, const std::filesystem::path& destination,
                  const std::function<void(std::int64_t)>& progress,
                  std::stop_token stop = {}) const;
    // Compiles each "<base>.mlpackage" in the folder to "<base>-image.mlmodelc" and
    // "<base>-text.mlmodelc". With `replacing`, existing compiled models are removed first;
    // otherwise an existing one is kept. A folder that is a symbolic link is followed; one
    // that cannot be listed holds nothing to compile.
    void compileModels(const std::filesystem::path& folder, bool replacing) const;

private:
    std::filesystem::path m_root;
    ModelManifest m_manifest;
    std::optional<std::filesystem::path> m_themesURL;
    DownloadSettings m_downloads;
    ModelCompiler m_compiler;
};

} // namespace quorrel
