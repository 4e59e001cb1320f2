#include "app/AppServices.h"

#include "analysis/ModelStore.h"
#include "app/UsageReporter.h"
#include "engine/SortEngine.h"
#include "platform/files/Resources.h"
#include "platform/files/UserFolders.h"

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace quorrel {

AppServices AppServices::standard() {
    AppServices services;
    try {
        services.store = std::make_shared<const ModelStore>(ModelStore::fromManifestFile(
            Resources::file("models.json"), ModelStore::defaultRoot()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorrel: cannot read the model manifest: %s\n", error.what());
        std::exit(1);
    }
    services.loadEngine = [](const ModelStore& store) {
        return SortEngine::load(store);
    };
    services.basicEngine = [] {
        return SortEngine::basic();
    };
    services.now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    services.startTimer = [](double seconds, std::function<void()> fire) {
        QTimer::singleShot(static_cast<int>(seconds * 1000), std::move(fire));
    };
    services.home = UserFolders::home();
    return services;
}

} // namespace quorrel
