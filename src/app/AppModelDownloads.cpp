// Model downloads: the foreground download of the start components and the background
// downloads of the rest of the mode's components.
#include "app/AppModel.h"
#include "app/FailureText.h"

#include "analysis/ModelStore.h"
#include "app/MainThreadRelay.h"
#include "catalogue/Diag.h"

#include <cmath>

namespace quorrel {
namespace {

std::string wholeSeconds(double seconds) {
    return std::to_string(static_cast<long long>(std::trunc(seconds)));
}

QString sentence(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return "The download failed.";
    }
}

} // namespace

std::vector<ModelComponent> AppModel::modeList() const {
    std::vector<ModelComponent> list;
    for (const auto& component : store().manifest().components)
        if (!component.isOnDemand() && !component.isSpeech() &&
            (m_mode == SortMode::precise || !component.preciseOnly))
            list.push_back(component);
    return list;
}

void AppModel::pruneInBackground() {
    m_workers.start([store = m_services.store](std::stop_token) { (void)store->pruneUnused(); });
}

void AppModel::downloadModels() {
    if (m_downloading)
        return;
    setDownloading(true);
    setError({});
    Diag::log("download: start · " + std::to_string(store().startBytes() / 1'000'000) + " MB");
    install(false);
}

void AppModel::startBackgroundDownloads() {
    if (store().allVerified(modeList())) {
        pruneInBackground();
        return;
    }
    if (m_backgroundDownloading)
        return;
    setBackgroundDownloading(true);
    Diag::log("download: background start · " + std::string(toString(m_mode)));
    install(true);
}

void AppModel::install(bool background) {
    const double started = m_services.now();
    const auto components = background ? modeList() : store().manifest().startComponents();
    const std::string mirror = m_settings.modelMirror().toStdString();
    auto store = mirror.empty()
                     ? m_services.store
                     : std::make_shared<const ModelStore>(m_services.store->withMirror(mirror));
    auto relay = m_relay;
    m_workers.start([relay, store, components, background, started, this](std::stop_token stop) {
        std::exception_ptr failure;
        try {
            // Each report is applied on the main thread, in the order it was made.
            store->install(
                components,
                [relay, this](std::int64_t done, std::int64_t total) {
                    relay->post([this, done, total] { setProgress(done, total); });
                },
                stop);
        } catch (...) {
            failure = std::current_exception();
        }
        relay->post([this, background, started, failure] {
            const std::string elapsed = wholeSeconds(m_services.now() - started);
            if (!background) {
                setDownloading(false);
                if (failure) {
                    Diag::log("download: failed after " + elapsed + " s · " +
                              describeFailure(failure));
                    setError(sentence(failure));
                } else {
                    Diag::log("download: done in " + elapsed + " s");
                    setPhase(Phase::drop);
                    startBackgroundDownloads();
                }
            } else {
                Diag::log(failure ? "download: background failed after " + elapsed + " s · " +
                                        describeFailure(failure)
                                  : "download: background done in " + elapsed + " s");
                setBackgroundDownloading(false);
                if (this->store().allVerified(modeList()))
                    pruneInBackground();
                // The next sort builds an engine that sees the new models.
                m_engine = nullptr;
            }
            emit downloadEnded();
        });
    });
}

} // namespace quorrel
