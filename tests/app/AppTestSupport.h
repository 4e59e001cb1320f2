#pragma once

// Shared pieces of the application state's tests: the test-class registry, a model store over
// a small manifest in a temporary folder, and services with fakes for the slow parts.

#include "analysis/ModelStore.h"
#include "app/AppModel.h"
#include "app/AppServices.h"
#include "app/DesktopActions.h"
#include "app/HistoryModel.h"
#include "app/MainThreadRelay.h"
#include "app/Settings.h"
#include "app/SortSession.h"
#include "app/WorkerThreads.h"
#include "catalogue/Diag.h"
#include "engine/SortEngine.h"
#include "platform/system/Digest.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    // What every folder chooser answers (none: cancelled).
    std::optional<QUrl> chosenFolder;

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
        services.startTimer = [this](double, QObject*, std::function<void()> fire) {
            timers.push_back(std::move(fire));
        };
        services.reveal = [this](const std::filesystem::path& item) {
            revealed.push_back(item);
        };
        services.chooseFolder = [this](const AppServices::FolderRequest&) {
            return chosenFolder;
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

namespace quorrel::test {

// The diagnostics lines written since it was made.
class LogTail {
public:
    LogTail() {
        Diag::flush();
        std::error_code ignored;
        m_start = std::filesystem::file_size(Diag::url(), ignored);
        if (m_start == static_cast<std::uintmax_t>(-1))
            m_start = 0;
    }
    std::string text() const {
        Diag::flush();
        std::ifstream in(Diag::url(), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.size() > m_start ? all.substr(m_start) : std::string();
    }
    bool has(const std::string& piece) const { return text().find(piece) != std::string::npos; }

private:
    std::uintmax_t m_start = 0;
};

// A door the test opens once; threads wait at it.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    int waiting() {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

// A basic engine whose pass 1 only names each file by its kind (no decoding), optionally held at
// a gate before every file.
inline std::shared_ptr<SortEngine> namingEngine(std::shared_ptr<Gate> gate = nullptr) {
    auto engine = SortEngine::basic();
    engine->setAnalyzer([gate](const SortEngine&, const MediaItem& item, const SortOptions&,
                               Pass1Watch&) {
        if (gate)
            gate->wait();
        return SortEngine::Analysis{SortEngine::Pending{SortEngine::fallback(item), std::nullopt},
                                    nullptr};
    });
    return engine;
}

// A temporary home with a model store whose start components are installed (or not), and the
// fake services of one application state.
struct AppFixture {
    QTemporaryDir dir;
    std::filesystem::path home{dir.path().toStdString()};
    ModelManifest manifest;
    std::shared_ptr<ModelStore> store;
    FakeServices fakes;

    explicit AppFixture(bool installed = true,
                        std::vector<ModelComponent> components = {component("clip", {"weights"})}) {
        clearSettings();
        manifest.components = std::move(components);
        DownloadSettings downloads;
        downloads.wait = [](std::chrono::nanoseconds, std::stop_token) {
        };
        store = std::make_shared<ModelStore>(manifest, home / "models", downloads);
        if (installed)
            for (const auto& c : manifest.startComponents())
                markInstalled(*store, c);
    }

    AppServices services() {
        auto s = fakes.make(store, home);
        s.basicEngine = [] {
            return namingEngine();
        };
        return s;
    }

    // A folder of the home with the given files, each holding its own name.
    std::filesystem::path folder(const std::string& name, const std::vector<std::string>& files) {
        const auto path = home / name;
        std::filesystem::create_directories(path);
        for (const auto& file : files)
            writeFile(path / file, file);
        return path;
    }
};

// The sort session, the history and the desktop actions without the application state: each
// made from its own constructor over `services`, with threads and a relay of their own that go,
// as a quit does, before the parts.
class StateParts {
public:
    explicit StateParts(AppServices services, SortSession::Phase phase = SortSession::Phase::Drop)
        : m_services(std::move(services)), m_settings(m_services.home),
          m_relay(std::make_shared<MainThreadRelay>(&m_relayTarget)),
          m_session(m_services, m_settings, m_workers, m_relay, SortMode::quick, phase),
          m_history(m_services, m_settings, m_session),
          m_desktop(m_services, m_settings, m_session) {
        // As at launch: the parts' log lines are written.
        Diag::setEnabled(true);
    }
    ~StateParts() {
        m_relay->close();
        m_workers.shutDown();
    }

    Settings* settings() { return &m_settings; }
    SortSession* session() { return &m_session; }
    HistoryModel* history() { return &m_history; }
    DesktopActions* desktop() { return &m_desktop; }

private:
    AppServices m_services;
    Settings m_settings;
    QObject m_relayTarget;
    WorkerThreads m_workers;
    std::shared_ptr<MainThreadRelay> m_relay;
    SortSession m_session;
    HistoryModel m_history;
    DesktopActions m_desktop;
};

} // namespace quorrel::test
