#pragma once

// Shared pieces of the application state's tests: the test-class registry, a model store over
// a small manifest in a temporary folder, and services with fakes for the slow parts.

#include "analysis/ModelStore.h"
#include "app/AppModel.h"
#include "app/AppServices.h"
#include "engine/SortEngine.h"
#include "platform/system/Digest.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorrel::test {

std::map<std::string, std::function<std::unique_ptr<QObject>()>>& testClasses();

template <class T> struct Registration {
    explicit Registration(const char* name) {
        testClasses()[name] = [] {
            return std::unique_ptr<QObject>(new T);
        };
    }
};

#define QUORREL_APP_TEST(Class)                                                                    \
    static const ::quorrel::test::Registration<Class> registration##Class(#Class);

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One component of a test manifest, each file's body its own name.
inline ModelComponent component(const std::string& id, std::vector<std::string> names,
                                bool background = false, bool preciseOnly = false,
                                bool onDemand = false,
                                const std::string& base = "https://hub.test/") {
    ModelComponent c;
    c.id = id;
    c.title = id;
    c.folder = id;
    c.preciseOnly = preciseOnly;
    if (background)
        c.background = true;
    if (onDemand)
        c.onDemand = true;
    for (const auto& name : names) {
        const std::string body = "bytes of " + name;
        c.files.push_back(ModelFile{id + "/" + name, base + name, Sha256::hexOf(body),
                                    static_cast<std::int64_t>(body.size())});
    }
    return c;
}

// Writes the verification marker of a component as an install would.
inline void markInstalled(const ModelStore& store, const ModelComponent& c) {
    writeFile(store.root() / c.folder / (".quorrel-verified-" + c.id), ModelStore::signature(c));
}

// Empties the settings every test starts from.
inline void clearSettings() {
    QSettings settings("Quorrel", "Quorrel");
    settings.clear();
    settings.sync();
}

// Services over a store of `manifest` under `root`, with the basic engine, no reporter, a clock
// that stands still unless the test moves it, and timers that only the test fires.
struct FakeServices {
    double clock = 100.0;
    std::vector<std::function<void()>> timers;
    std::vector<std::filesystem::path> revealed;

    AppServices make(std::shared_ptr<const ModelStore> store, const std::filesystem::path& home) {
        AppServices services;
        services.store = std::move(store);
        services.loadEngine = [](const ModelStore&) -> std::shared_ptr<SortEngine> {
            throw Error("no models in tests");
        };
        services.basicEngine = [] {
            return SortEngine::basic();
        };
        services.now = [this] {
            return clock;
        };
        services.startTimer = [this](double, std::function<void()> fire) {
            timers.push_back(std::move(fire));
        };
        services.reveal = [this](const std::filesystem::path& item) {
            revealed.push_back(item);
        };
        services.chooseFolder = [](const AppServices::FolderRequest&) -> std::optional<QUrl> {
            return std::nullopt;
        };
        services.showAlert = [](const QString&, const QString&) {
        };
        services.volumeRoots = [] {
            return std::vector<std::filesystem::path>{};
        };
        services.home = home;
        return services;
    }
};

} // namespace quorrel::test
