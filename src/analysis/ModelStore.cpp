#include "analysis/ModelStore.h"

#include "analysis/ModelMirror.h"
#include "analysis/ModelStoreError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/UserFolders.h"
#include "platform/system/Digest.h"
#include "platform/system/Processors.h"
#include "platform/text/Unicode.h"
#include "runtime/ClipCompiler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <set>
#include <unistd.h>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t chunkSize = 4 * 1024 * 1024;
constexpr std::string_view markerPrefix = ".quorrel-verified";

ModelCompiler defaultCompiler() {
    return [](const fs::path& package, const fs::path& folder) {
        (void)ClipCompiler::compilePackage(package, folder);
    };
}

// The whole file as UTF-8 text; absent when it cannot be read or is not UTF-8.
std::optional<std::string> readText(const fs::path& path) {
    std::string text;
    if (FileSystem::readFile(FileOps::real(), path, text) != 0)
        return std::nullopt;
    if (!Unicode::isValidUtf8(text))
        return std::nullopt;
    return text;
}

std::set<std::string_view> nonEmptyLines(std::string_view text) {
    std::set<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            lines.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::int64_t addSaturating(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::int64_t bytesOf(const std::vector<ModelComponent>& components) {
    std::int64_t sum = 0;
    for (const ModelComponent& component : components)
        sum = addSaturating(sum, component.size());
    return sum;
}

bool isThere(const fs::path& path) {
    return FileSystem::exists(FileOps::real(), path);
}

// The model packages among the component's files that `compileModels` compiles: every
// "<base>.mlpackage" directly inside the component's folder.
std::set<std::string> packagesOf(const ModelComponent& component) {
    std::set<std::string> packages;
    for (const ModelFile& file : component.files) {
        const fs::path inside = fs::path(file.path).lexically_relative(component.folder);
        if (!inside.empty() && inside.begin()->extension() == ".mlpackage")
            packages.insert(inside.begin()->string());
    }
    return packages;
}

} // namespace

std::string_view toString(ComputeUnits) {
    return "cpuOnly";
}

std::int64_t ModelStore::pass1ConcurrencyFor(long processors, std::optional<double> quota) {
    Processors budget;
    budget.allowed = processors;
    budget.quota = quota;
    return std::clamp<std::int64_t>(budget.usable(), pass1ConcurrencyFloor,
                                    pass1ConcurrencyCeiling);
}

std::int64_t ModelStore::pass1Concurrency() {
    static const std::int64_t window =
        pass1ConcurrencyFor(Processors::current().allowed, Processors::current().quota);
    return window;
}

double ModelStore::physicalMemoryGB() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<double>(pages) * static_cast<double>(pageSize) / 1073741824.0;
}

ModelStore::ModelStore(ModelManifest manifest, fs::path root, DownloadSettings downloads,
                       ModelCompiler compiler)
    : m_root(std::move(root)), m_manifest(std::move(manifest)), m_downloads(std::move(downloads)),
      m_compiler(compiler ? std::move(compiler) : defaultCompiler()) {}

ModelStore ModelStore::withMirror(std::string mirror) const {
    ModelStore copy = *this;
    copy.m_downloads.mirror = std::move(mirror);
    return copy;
}

ModelStore ModelStore::fromManifestFile(const fs::path& manifestFile, fs::path root) {
    std::string text;
    FileSystem::check(FileSystem::readFile(FileOps::real(), manifestFile, text), "read",
                      manifestFile);
    ModelStore store(ModelManifest::decode(text), std::move(root));
    store.m_themesURL = manifestFile.parent_path() / "clip-themes.json";
    return store;
}

fs::path ModelStore::defaultRoot() {
    return UserFolders::dataHome() / "Quorrel" / "models";
}

std::optional<fs::path> ModelStore::folder(std::string_view id) const {
    for (const ModelComponent& component : m_manifest.components)
        if (component.id == id)
            return m_root / component.folder;
    return std::nullopt;
}

std::string ModelStore::signature(const ModelComponent& component) {
    std::string text;
    bool first = true;
    for (const ModelFile& file : component.files) {
        if (!first)
            text += '\n';
        first = false;
        text += file.path + ":" + file.sha256;
    }
    return text;
}

bool ModelStore::isInstalled(const ModelComponent& component) const {
    const fs::path folder = m_root / component.folder;
    const std::string expected = signature(component);
    if (auto marker = readText(folder / (std::string(markerPrefix) + "-" + component.id)))
        return *marker == expected;
    auto legacy = readText(folder / std::string(markerPrefix));
    if (!legacy)
        return false;
    const auto present = nonEmptyLines(*legacy);
    for (std::string_view line : nonEmptyLines(expected))
        if (!present.contains(line))
            return false;
    return true;
}

bool ModelStore::isInstalled(std::string_view id) const {
    for (const ModelComponent& component : m_manifest.components)
        if (component.id == id)
            return isInstalled(component);
    return false;
}

bool ModelStore::allVerified(const std::vector<ModelComponent>& components) const {
    for (const ModelComponent& component : components)
        if (!isInstalled(component))
            return false;
    return true;
}

bool ModelStore::canStart() const {
    return allVerified(m_manifest.startComponents());
}

bool ModelStore::isReady(SortMode mode) const {
    return allVerified(m_manifest.componentsFor(mode, false));
}

std::int64_t ModelStore::startBytes() const {
    return bytesOf(m_manifest.startComponents());
}

std::int64_t ModelStore::missingBytes(SortMode mode) const {
    std::int64_t sum = 0;
    for (const ModelComponent& component : m_manifest.componentsFor(mode, false))
        if (!isInstalled(component))
            sum = addSaturating(sum, component.size());
    return sum;
}

std::vector<std::string> ModelStore::pruneUnused() const {
    std::set<std::string> keep;
    for (const ModelComponent& component : m_manifest.components)
        keep.insert(component.folder);

    std::vector<std::string> removed;
    std::vector<FolderEntry> entries;
    if (FileOps::real().listFolder(m_root, entries) != 0)
        return removed;
    for (const FolderEntry& entry : entries) {
        if (keep.contains(entry.name))
            continue;
        const fs::path path = m_root / entry.name;
        std::vector<FolderEntry> inside;
        if (FileOps::real().listFolder(path, inside) != 0)
            continue;
        bool marked = false;
        for (const FolderEntry& child : inside)
            marked = marked || std::string_view(child.name).starts_with(markerPrefix);
        if (marked && FileSystem::removeItem(FileOps::real(), path) == 0)
            removed.push_back(entry.name);
    }
    return removed;
}

std::string ModelStore::sha256(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileSystemError(errno, "read", file);
    Sha256 hasher;
    std::vector<char> buffer(chunkSize);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throw FileSystemError(error, "read", file);
        }
        if (got == 0)
            break;
        hasher.update(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return hasher.finishHex();
}

void ModelStore::install(const std::vector<ModelComponent>& components,
                         const std::function<void(std::int64_t, std::int64_t)>& progress,
                         std::stop_token stop) const {
    std::vector<const ModelComponent*> pending;
    std::int64_t total = 0;
    for (const ModelComponent& component : components) {
        if (isInstalled(component))
            continue;
        checkLayout(component);
        pending.push_back(&component);
        total = addSaturating(total, component.size());
    }
    auto tell = [&](std::int64_t done, std::int64_t all) {
        if (progress)
            progress(done, all);
    };
    if (pending.empty()) {
        tell(0, 0);
        return;
    }

    std::int64_t done = 0;
    for (const ModelComponent* component : pending) {
        bool fetched = false;
        for (const ModelFile& file : component->files) {
            if (stop.stop_requested())
                throw Cancelled();
            const fs::path destination = m_root / file.path;
            bool present = false;
            if (isThere(destination)) {
                try {
                    present = sha256(destination) == file.sha256;
                } catch (const Error&) {
                    present = false;
                }
            }
            if (!present) {
                const std::int64_t before = done;
                download(
                    file, destination,
                    [&](std::int64_t received) { tell(addSaturating(before, received), total); },
                    stop);
                fetched = true;
            }
            done = addSaturating(done, file.size);
            if (present)
                tell(done, total);
        }

        const fs::path folder = m_root / component->folder;
        compileModels(folder, fetched);
        // The marker vouches for the compiled models too: never write it without them.
        for (const std::string& package : packagesOf(*component))
            for (const fs::path& target : ClipCompiler::targets(folder / package, folder))
                if (!isThere(target))
                    throw ModelStoreError::notCompiled(component->title, folder.string());
        FileSystem::check(FileSystem::createFolders(FileOps::real(), folder), "create", folder);
        const fs::path marker = folder / (std::string(markerPrefix) + "-" + component->id);
        FileSystem::check(
            FileSystem::writeAtomically(FileOps::real(), marker, signature(*component)), "write",
            marker);
    }
    tell(total, total);
}

void ModelStore::install(SortMode mode,
                         const std::function<void(std::int64_t, std::int64_t)>& progress,
                         std::stop_token stop) const {
    install(m_manifest.componentsFor(mode, false), progress, stop);
}

void ModelStore::download(const ModelFile& file, const fs::path& destination,
                          const std::function<void(std::int64_t)>& progress,
                          std::stop_token stop) const {
    const fs::path parent = destination.parent_path();
    FileSystem::check(FileSystem::createFolders(FileOps::real(), parent), "create", parent);
    fs::path part = destination;
    part += ".part";

    for (int attempt = 0;; ++attempt) {
        try {
            if (m_downloads.mirror.empty()) {
                FileDownloader(file, part, progress, m_downloads).run(stop);
            } else if (ModelMirror::isLocal(m_downloads.mirror)) {
                if (stop.stop_requested())
                    throw Cancelled();
                ModelMirror::copy(file,
                                  ModelMirror::folder(m_downloads.mirror) /
                                      ModelMirror::relativeName(file.url),
                                  part, progress);
            } else {
                ModelFile mirrored = file;
                mirrored.url = ModelMirror::address(m_downloads.mirror, file.url);
                FileDownloader(mirrored, part, progress, m_downloads).run(stop);
            }
            // One atomic step: a reader sees the old file or the verified new one, never none.
            if (::rename(part.c_str(), destination.c_str()) != 0)
                throw FileSystemError(errno, "move", part);
            return;
        } catch (const Cancelled&) {
            throw;
        } catch (const ModelMirror::MirrorError&) {
            throw;
        } catch (const ModelStoreError& error) {
            if (error.kind() != ModelStoreError::Kind::checksumMismatch) {
                if (attempt == 2)
                    throw;
                m_downloads.wait(m_downloads.retryWait, stop);
                continue;
            }
            (void)::unlink(part.c_str());
            if (attempt == 2)
                throw;
        } catch (const Error&) {
            if (attempt == 2)
                throw;
            m_downloads.wait(m_downloads.retryWait, stop);
        }
    }
}

void ModelStore::compileModels(const fs::path& folder, bool replacing) const {
    // The folder may be a symbolic link (to another disk, say): list the folder it names.
    fs::path listed = folder;
    if (fs::path resolved; FileOps::real().resolve(folder, resolved) == 0)
        listed = resolved;
    std::vector<FolderEntry> entries;
    if (FileOps::real().listFolder(listed, entries) != 0)
        return;
    for (const FolderEntry& entry : entries) {
        const fs::path package = folder / entry.name;
        if (package.extension() != ".mlpackage")
            continue;
        bool missing = false;
        for (const fs::path& target : ClipCompiler::targets(package, folder)) {
            if (replacing)
                (void)FileSystem::removeItem(FileOps::real(), target);
            missing = missing || !isThere(target);
        }
        if (missing)
            m_compiler(package, folder);
    }
}

} // namespace quorrel
