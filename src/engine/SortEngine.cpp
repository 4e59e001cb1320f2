#include "engine/SortEngine.h"

#include "analysis/CLIPTokenizer.h"
#include "analysis/ClipMatcher.h"
#include "analysis/Describer.h"
#include "analysis/ImageClassifier.h"
#include "analysis/ModelStore.h"
#include "analysis/ModelStoreError.h"
#include "platform/files/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace quorrel {
namespace fs = std::filesystem;

namespace {

std::atomic<double> g_stallLimit{SortEngine::defaultStallLimit};

// Prompt text to embedding, as "clip-themes.json" holds them; empty when the file is absent,
// unreadable or does not decode as a whole.
ClipMatcher::Embeddings readThemes(const std::optional<fs::path>& url) {
    ClipMatcher::Embeddings themes;
    if (!url)
        return themes;
    std::ifstream in(*url, std::ios::binary);
    if (!in)
        return themes;
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object())
        return {};
    for (const auto& [prompt, value] : json.items()) {
        if (!value.is_array())
            return {};
        std::vector<float> vector;
        vector.reserve(value.size());
        for (const auto& number : value) {
            if (!number.is_number())
                return {};
            vector.push_back(number.get<float>());
        }
        themes.emplace(prompt, std::move(vector));
    }
    return themes;
}

} // namespace

double SortEngine::stallLimit() {
    return g_stallLimit.load();
}

void SortEngine::setStallLimit(double seconds) {
    g_stallLimit.store(seconds);
}

SortEngine::SortEngine(SortMode mode, std::shared_ptr<const ClipMatcher> clip,
                       std::shared_ptr<const SpeechTranscriber> speech,
                       std::vector<std::shared_ptr<const Describer>> describers)
    : m_mode(mode), m_clip(std::move(clip)), m_speech(std::move(speech)),
      m_describers(std::move(describers)),
      m_stepAnalysers(StepAnalysers::builtIn(m_clip, ImageClassifier::make(m_clip))),
      m_watch(std::make_shared<Pass1Watch>()) {}

std::shared_ptr<SortEngine>
SortEngine::create(SortMode mode, std::shared_ptr<const ClipMatcher> clip,
                   std::shared_ptr<const SpeechTranscriber> speech,
                   std::vector<std::shared_ptr<const Describer>> describers) {
    return std::make_shared<SortEngine>(mode, std::move(clip), std::move(speech),
                                        std::move(describers));
}

std::shared_ptr<const Describer> SortEngine::describer() const {
    return m_describers.empty() ? nullptr : m_describers.front();
}

std::optional<std::string> SortEngine::modelName() const {
    if (m_describers.empty() || !m_describers.front())
        return std::nullopt;
    return m_describers.front()->vlm().name();
}

std::shared_ptr<SortEngine> SortEngine::basic() {
    return create(SortMode::quick, nullptr, nullptr);
}

std::shared_ptr<Pass1Watch> SortEngine::watch() const {
    std::lock_guard lock(m_watchLock);
    return m_watch;
}

std::shared_ptr<SortEngine> SortEngine::load(const ModelStore& store, SortMode mode,
                                             int vlmWorkers) {
    (void)mode; // this build sorts in quick mode only and has no vision-language workers
    (void)vlmWorkers;
    const std::optional<fs::path> clipFolder = store.folder("clip");
    if (!clipFolder || !store.isInstalled("clip"))
        throw ModelStoreError::missing("clip");
    const std::optional<fs::path> tokenizerFolder = store.folder("clip-tokenizer");
    if (!tokenizerFolder || !store.isInstalled("clip-tokenizer"))
        throw ModelStoreError::missing("clip");

    // Compiled models only, in name order, so that "first" does not depend on the file system.
    std::vector<fs::path> compiled;
    std::error_code error;
    for (fs::directory_iterator it(*clipFolder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path entry = it->path();
        if (entry.extension() == ".mlmodelc")
            compiled.push_back(entry);
    }
    if (error)
        throw FileSystemError(error.value(), "list", *clipFolder);
    std::sort(compiled.begin(), compiled.end());

    auto named = [&](std::string_view part) -> std::optional<fs::path> {
        for (const fs::path& entry : compiled)
            if (entry.filename().string().find(part) != std::string::npos)
                return entry;
        return std::nullopt;
    };
    const std::optional<fs::path> imageEncoder = named("image");
    if (!imageEncoder)
        throw ModelStoreError::missing("clip");
    const std::optional<fs::path> textEncoder = named("text");
    ClipMatcher::Embeddings themes = readThemes(store.themesURL());

    auto tokenizer = std::make_shared<const CLIPTokenizer>(*tokenizerFolder / "vocab.json",
                                                           *tokenizerFolder / "merges.txt");
    auto matcher = std::make_shared<const ClipMatcher>(*imageEncoder, textEncoder, tokenizer,
                                                       std::move(themes));
    return create(SortMode::quick, std::move(matcher), nullptr);
}

} // namespace quorrel
