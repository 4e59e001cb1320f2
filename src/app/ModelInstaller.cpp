/*
 * Runs each model install as a job on the worker threads and turns its outcome into signals on the
 * main thread. Both downloads raise their own busy flag first and then meet in install(), which
 * copies what the job needs before starting it; after that the worker reaches this object only
 * through closures posted to the relay. A foreground and a background install have separate flags
 * and may overlap, but they report into the same pair of progress values. Pruning waits until the
 * store verifies the whole list of the mode.
 */
#include "app/ModelInstaller.h"

#include "analysis/ModelStore.h"
#include "app/DownloadFailure.h"
#include "app/FailureText.h"
#include "app/MainThreadRelay.h"
#include "app/Settings.h"
#include "app/WorkerThreads.h"
#include "catalogue/Diag.h"

#include <QDir>

#include <cmath>

namespace quorrel {
namespace {

// Cuts the fraction off instead of rounding, so 59.9 is logged as 59.
std::string wholeSeconds(double seconds) {
    return std::to_string(static_cast<long long>(std::trunc(seconds)));
}

} // namespace

ModelInstaller::ModelInstaller(const AppServices& services, Settings& settings,
                               WorkerThreads& workers, SortMode mode, QObject* parent)
    : QObject(parent), m_store(services.store), m_now(services.now),
      m_chooseFolder(services.chooseFolder), m_settings(settings), m_workers(workers), m_mode(mode),
      m_relay(std::make_shared<MainThreadRelay>(this)) {}

ModelInstaller::~ModelInstaller() {
    // Jobs hold their own share of the relay and can outlive this object, while the closures they
    // post use its pointer, so the relay is closed before the members go.
    m_relay->close();
}

// On-demand and speech components are left out in every mode, precise-only ones unless the mode is
// precise. Nothing here sets the start components apart, so a background install names them too.
std::vector<ModelComponent> ModelInstaller::modeList() const {
    std::vector<ModelComponent> list;
    for (const auto& component : store().manifest().components)
        if (!component.isOnDemand() && !component.isSpeech() &&
            (m_mode == SortMode::precise || !component.preciseOnly))
            list.push_back(component);
    return list;
}

void ModelInstaller::pruneInBackground() {
    // The job captures the store's shared pointer and not `this`, so it needs nothing from the
    // installer once it runs.
    m_workers.start([store = m_store](std::stop_token) { (void)store->pruneUnused(); });
}

void ModelInstaller::downloadModels() {
    if (m_downloading)
        return;
    setDownloading(true);
    emit started();
    // Decimal megabytes by integer division: 1,999,999 bytes are logged as 1 MB.
    Diag::log("download: start · " + std::to_string(store().startBytes() / 1'000'000) + " MB");
    install(false);
}

void ModelInstaller::startBackgroundDownloads() {
    // With the whole list verified there is nothing to fetch, so the call ends in a prune and
    // emits no signal.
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

std::optional<QString> ModelInstaller::askForModelFolder() {
    if (!m_chooseFolder)
        return std::nullopt;
    const QString current = m_settings.modelMirror();
    // Only an absolute path can be opened as a folder; an empty mirror, or any other text, makes
    // the chooser start at the source folder.
    const QUrl startIn =
        QDir::isAbsolutePath(current) ? QUrl::fromLocalFile(current) : m_settings.sourceFolder();
    const auto chosen = m_chooseFolder(
        {startIn, "Use this folder", "Choose the folder that holds Quorrel's model files", false});
    // A cancelled dialog, a URL that is not a local file and a relative path all give none, so
    // callers store nothing in those cases.
    if (!chosen || !chosen->isLocalFile() || !QDir::isAbsolutePath(chosen->toLocalFile()))
        return std::nullopt;
    return QDir::cleanPath(chosen->toLocalFile());
}

void ModelInstaller::chooseModelMirrorFolder() {
    if (const auto folder = askForModelFolder())
        m_settings.setModelMirror(*folder);
}

void ModelInstaller::installFromFolder() {
    if (m_downloading)
        return;
    if (const auto folder = askForModelFolder()) {
        // The mirror must be stored before the download starts, because install() reads it from
        // the settings.
        m_settings.setModelMirror(*folder);
        downloadModels();
    }
}

void ModelInstaller::install(bool background) {
    const double started = m_now();
    const auto components = background ? modeList() : store().manifest().startComponents();
    const std::string mirror = m_settings.modelMirror().toStdString();
    // A mirror gets a store of its own for this one install. m_store is not replaced and still
    // does the verifying and pruning afterwards.
    auto store =
        mirror.empty() ? m_store : std::make_shared<const ModelStore>(m_store->withMirror(mirror));
    auto relay = m_relay;
    m_workers.start([relay, store, components, background, started, this](std::stop_token stop) {
        // An exception must not leave the worker's function, so it is caught whole and carried to
        // the main thread, where it is put into words.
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
            const std::string elapsed = wholeSeconds(m_now() - started);
            if (!background) {
                // The flag drops before `failed` or `installed` goes out, so a slot of either can
                // call downloadModels() again without being ignored.
                setDownloading(false);
                if (failure) {
                    Diag::log("download: failed after " + elapsed + " s · " +
                              describeFailure(failure));
                    emit failed(DownloadFailure::sentence(failure, m_store->manifest()));
                } else {
                    Diag::log("download: done in " + elapsed + " s");
                    emit installed();
                }
            } else {
                Diag::log(failure ? "download: background failed after " + elapsed + " s · " +
                                        describeFailure(failure)
                                  : "download: background done in " + elapsed + " s");
                setBackgroundDownloading(false);
                // Asked after a failure too: what counts is whether the components are in place,
                // not how this run ended. `this->` is needed because the local `store` hides the
                // method.
                if (this->store().allVerified(modeList()))
                    pruneInBackground();
                emit backgroundEnded();
            }
            emit downloadEnded();
        });
    });
}

void ModelInstaller::setDownloading(bool on) {
    if (m_downloading == on)
        return;
    m_downloading = on;
    emit downloadingChanged();
}

void ModelInstaller::setBackgroundDownloading(bool on) {
    if (m_backgroundDownloading == on)
        return;
    m_backgroundDownloading = on;
    emit backgroundDownloadingChanged();
}

void ModelInstaller::setProgress(std::int64_t done, std::int64_t total) {
    // Each value signals for itself: going from 10 of 100 to 20 of 100 emits downloadDoneChanged
    // alone.
    if (m_downloadDone != done) {
        m_downloadDone = done;
        emit downloadDoneChanged();
    }
    if (m_downloadTotal != total) {
        m_downloadTotal = total;
        emit downloadTotalChanged();
    }
}

qint64 ModelInstaller::startBytes() const {
    return store().startBytes();
}

qint64 ModelInstaller::setupDownloadBytes() const {
    std::int64_t bytes = 0;
    // The sum does not look at m_mode, so it is the same figure in every mode.
    for (const auto& component : store().manifest().components)
        if (!component.isOnDemand() && !component.preciseOnly && !component.isSpeech() &&
            component.isBackground())
            bytes += component.size();
    return bytes;
}

qint64 ModelInstaller::preciseDownloadBytes() const {
    std::int64_t bytes = 0;
    // Tests preciseOnly alone, so unlike modeList() it would also count an on-demand or speech
    // component that carries this mark.
    for (const auto& component : store().manifest().components)
        if (component.preciseOnly)
            bytes += component.size();
    return bytes;
}

} // namespace quorrel
