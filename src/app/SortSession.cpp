// Starting and running a sort, and the sort's events into the state.
#include "app/SortSession.h"
#include "app/FailureText.h"

#include "analysis/ImageTools.h"
#include "analysis/ModelStore.h"
#include "app/MainThreadRelay.h"
#include "app/Settings.h"
#include "app/SourceCheck.h"
#include "app/UsageReporter.h"
#include "app/WorkerThreads.h"
#include "catalogue/Diag.h"
#include "catalogue/LogFormat.h"
#include "catalogue/MediaScanner.h"
#include "engine/SortEngine.h"
#include "organizer/Naming.h"
#include "scene/CardCategory.h"

#include <QImage>

#include <algorithm>
#include <unordered_map>

#include <chrono>
#include <cmath>
#include <limits>
#include <stop_token>

namespace quorrel {

// A model load running beside a sort: its outcome, and who is told of it on the main thread.
struct SortSession::EngineLoad {
    // Set on the main thread by the relayed result, for a success and a failure alike. As the
    // other fields are also touched only there, the struct needs no lock.
    bool done = false;
    std::shared_ptr<SortEngine> engine;
    std::exception_ptr failure;
    // Run once, in the order added. A listener added after `done` is set would not be called, so
    // `done` is checked before adding one.
    std::vector<std::function<void()>> onDone;
};

// What one accepted start captures, and where its task stands.
struct SortSession::SortTask {
    // Compared with m_generation to tell whether this task still owns the session's state.
    std::uint64_t generation = 0;
    std::vector<std::filesystem::path> sources;
    bool allFiles = true;
    std::vector<std::string> folderNames;
    // Set when the engine of an earlier sort fits this one; the task then has no load and skips
    // the wait.
    std::shared_ptr<SortEngine> reused;
    std::shared_ptr<EngineLoad> load; // absent when an engine is reused
    // One per task, so a stop reaches this sort and no other.
    std::stop_source stop;
    std::optional<ScanResult> scan;
    double waitStart = 0;
    // The load's listener and the timer both report to engineDecided; this flag lets the first one
    // win.
    bool decided = false; // the engine wait has an outcome
};

namespace {

constexpr const char* nothingThere = "There is nothing to sort in that folder.";
constexpr const char* onlyDocuments =
    "No photos, videos or audio there. Turn on \"Sort all files\" to sort documents too.";
constexpr const char* stillLoading = "basic sort: the AI is still loading";
constexpr const char* couldNotLoad = "basic sort: the AI couldn't load";
constexpr const char* slowStep = "skipped a slow step";

QImage toQImage(const RgbaImage& image) {
    QImage out(image.width, image.height, QImage::Format_RGBA8888);
    // Copied row by row, four bytes a pixel, so the two images need not share a row stride. The
    // result owns its pixels and can outlive `image`.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out.scanLine(y), image.row(y), static_cast<std::size_t>(image.width) * 4);
    return out;
}

// Cuts the fraction off instead of rounding: 12.9 gives "12".
std::string whole(double seconds) {
    return std::to_string(static_cast<long long>(std::trunc(seconds)));
}

QUrl toUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

SortSession::SortSession(const AppServices& services, const Settings& settings,
                         WorkerThreads& workers, std::shared_ptr<MainThreadRelay> relay,
                         SortMode mode, Phase phase, QObject* parent)
    : QObject(parent), m_services(services), m_settings(settings), m_workers(workers),
      m_relay(std::move(relay)), m_mode(mode), m_phase(phase),
      m_thumbs(std::make_shared<ThumbnailStore>()) {}

SortSession::~SortSession() = default;

QString SortSession::modeName() const {
    return QString::fromUtf8(toString(m_mode).data());
}

void SortSession::setCustomFolders(const QString& text) {
    if (m_customFolders == text)
        return;
    m_customFolders = text;
    emit customFoldersChanged();
}

QList<QUrl> SortSession::sourceUrls() const {
    QList<QUrl> urls;
    for (const auto& source : m_sources)
        urls.append(toUrl(source));
    return urls;
}

QStringList SortSession::folderKeys() const {
    QStringList keys;
    for (const auto& category : m_folders)
        keys.append(QString::fromStdString(category.key()));
    return keys;
}

QUrl SortSession::runOutput() const {
    return m_run ? toUrl(m_run->output) : QUrl();
}

// Asks the store anew on each call. On-demand and speech components are left out of the question,
// so a missing speech model does not turn a precise sort into a quick one.
bool SortSession::sortsQuick() const {
    if (m_mode == SortMode::quick)
        return true;
    const ModelStore& store = *m_services.store;
    std::vector<ModelComponent> precise;
    for (const auto& component : store.manifest().components)
        if (!component.isOnDemand() && !component.isSpeech())
            precise.push_back(component);
    return !store.allVerified(precise);
}

// Moves the phase only. An engine already held stays in use until forgetEngine drops it.
void SortSession::modelsInstalled() {
    setPhase(Phase::Drop);
}

// Setters: each notifies only on a change.

void SortSession::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void SortSession::setError(const QString& error) {
    // Qt treats a null and an empty string as equal, so the null state is compared separately.
    if (m_error == error && m_error.isNull() == error.isNull())
        return;
    m_error = error;
    emit errorChanged();
}

void SortSession::setFileCount(int count) {
    if (m_fileCount == count)
        return;
    m_fileCount = count;
    emit fileCountChanged();
}

void SortSession::setOverLimit(std::int64_t count) {
    if (m_overLimit == count)
        return;
    m_overLimit = count;
    emit overLimitChanged();
}

void SortSession::setPass1Done(bool done) {
    if (m_pass1Done == done)
        return;
    m_pass1Done = done;
    emit pass1DoneChanged();
}

void SortSession::setNaming(std::optional<SortEvent::Naming> naming) {
    // The order of the tests matters: both optionals are known to agree before either is
    // dereferenced.
    const bool same =
        m_naming.has_value() == naming.has_value() &&
        (!naming || (m_naming->done == naming->done && m_naming->total == naming->total));
    if (same)
        return;
    m_naming = naming;
    emit namingChanged();
}

void SortSession::setPreparingSince(const QDateTime& since) {
    if (m_preparingSince == since && m_preparingSince.isValid() == since.isValid())
        return;
    m_preparingSince = since;
    emit preparingSinceChanged();
}

void SortSession::setSlowNote(const QString& note) {
    if (m_slowNote == note && m_slowNote.isNull() == note.isNull())
        return;
    m_slowNote = note;
    emit slowNoteChanged();
}

void SortSession::setRun(std::optional<SortRun> run) {
    // Runs are not compared, so replacing one run with another always notifies; only going from
    // none to none is silent.
    const bool had = m_run.has_value();
    m_run = std::move(run);
    if (had || m_run)
        emit runChanged();
}

void SortSession::setSources(std::vector<std::filesystem::path> sources) {
    if (m_sources == sources)
        return;
    m_sources = std::move(sources);
    emit sourcesChanged();
}

// Compares cards, not raw categories, so categories that share a card add it once. A folder stays
// listed until clearResults, even when its last file has moved elsewhere.
void SortSession::addFolder(const Category& category) {
    const Category card = cardCategory(category);
    if (std::find(m_folders.begin(), m_folders.end(), card) != m_folders.end())
        return;
    m_folders.push_back(card);
    emit foldersChanged();
}

std::vector<std::string> SortSession::folderNames(const QString& text) {
    std::vector<std::string> names;
    // Skipping empty parts is not enough: in "Trips, ,Work" the middle piece is a blank, which
    // survives the split and is dropped only after trimming. The result is "Trips" and "Work".
    // Repeated names are kept.
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        std::string name = SortOptions::trimBlanks(piece.toStdString());
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

// URLs that are not local files are dropped without a message. If none is left, the other overload
// returns before it changes anything.
void SortSession::start(const QList<QUrl>& sources) {
    std::vector<std::filesystem::path> paths;
    for (const auto& url : sources)
        if (url.isLocalFile())
            paths.emplace_back(url.toLocalFile().toStdString());
    start(paths);
}

void SortSession::start(const std::vector<std::filesystem::path>& sources) {
    if (m_phase != Phase::Drop && m_phase != Phase::Done)
        return;
    if (sources.empty())
        return;
    emit startRequested();
    setError({});

    // A source or chosen output folder that is not there is refused before anything is made.
    auto refusal = SourceCheck::refusal(sources, m_services.home);
    if (!refusal && m_settings.outputPath())
        refusal = SourceCheck::outputRefusal(*m_settings.outputPath(), m_services.home);
    if (refusal) {
        setError(*refusal);
        return;
    }

    const bool allFiles = m_settings.sortAllFiles();
    // Counts without the limit, on the main thread, so an empty choice is refused before any
    // worker starts. The number is provisional: with 3500 files the window first shows 3500, then
    // the scan's result replaces it with at most sortLimit, 3000.
    const auto count = static_cast<int>(
        MediaScanner::list(sources, std::numeric_limits<std::int64_t>::max(), allFiles)
            .urls.size());
    if (count == 0) {
        // The hint about documents appears only when the setting is off and the folders do hold
        // other files.
        setError(!allFiles && SourceCheck::holdsOtherFiles(sources) ? onlyDocuments : nothingThere);
        return;
    }

    // Every refusal lies above this line, so a refused start from the done phase keeps the earlier
    // results on screen. The phase changes last, when the lists and counts already belong to the
    // new sort.
    clearResults();
    setSources(sources);
    setFileCount(count);
    setOverLimit(0);
    setPhase(Phase::Sorting);

    auto task = std::make_shared<SortTask>();
    // Raising the number is what makes earlier tasks stale: their queued events and results no
    // longer match it.
    task->generation = ++m_generation;
    task->sources = sources;
    task->allFiles = allFiles;
    task->folderNames = folderNames(m_customFolders);
    // Decided once per start. A precise mode with models missing yields "quick" here, so a held
    // precise engine is not reused for it.
    const bool quick = sortsQuick();
    const std::string modeWord = quick ? "quick" : "precise";
    if (m_engine && toString(m_engine->mode()) == modeWord)
        task->reused = m_engine;

    const auto animation = m_settings.storedAnimationStyle();
    Diag::log("sort: " + std::to_string(count) + " files · all files " +
              (allFiles ? "true" : "false") + " · rename " +
              (m_settings.keepNames() ? "false" : "true") + " · " + modeWord + " · " +
              std::to_string(task->folderNames.size()) + " own folders · animation " +
              (animation ? animation->toStdString() : "default"));

    // A sort superseded by this one changes nothing any more; it is not stopped.
    m_sortTask = task;
    runSort(task);
}

// Starts the engine load, if one is needed, and the scan side by side, so loading time overlaps
// scanning time. The two meet again in waitForEngine, once the scan is in.
void SortSession::runSort(const std::shared_ptr<SortTask>& task) {
    auto relay = m_relay;
    if (!task->reused) {
        task->load = std::make_shared<EngineLoad>();
        // Loading cannot be interrupted and may take long: a quit leaves it behind.
        m_workers.start(
            [relay, load = task->load, loader = m_services.loadEngine,
             store = m_services.store](std::stop_token) {
                std::shared_ptr<SortEngine> engine;
                std::exception_ptr failure;
                try {
                    engine = loader(*store);
                } catch (...) {
                    // The exception is carried to the main thread as a value, where engineDecided
                    // rethrows it to tell a cancellation from a failed load.
                    failure = std::current_exception();
                }
                relay->post([load, engine, failure] {
                    load->done = true;
                    load->engine = engine;
                    load->failure = failure;
                    // The list is moved out before the loop, so a listener may add to onDone
                    // without disturbing it. This also breaks an ownership cycle: the task holds
                    // the load, and the load's listeners hold the task.
                    auto listeners = std::move(load->onDone);
                    for (auto& listener : listeners)
                        listener();
                });
            },
            WorkerThreads::AtShutdown::abandon);
    }

    const double scanStart = m_services.now();
    m_workers.start(
        [relay, task, scanStart, this](std::stop_token) {
            // Runs on the worker and reads only the task. `this` is used solely inside the posted
            // closure, on the main thread, which is why the relay must be closed before the
            // session goes.
            ScanResult scan = MediaScanner::scan(task->sources, sortLimit, task->allFiles);
            relay->post([this, task, scanStart, scan = std::move(scan)]() mutable {
                scanned(task, std::move(scan), scanStart);
            });
        },
        WorkerThreads::AtShutdown::abandon);
}

// Also turns false after newShoot, which raises the number without creating a task.
bool SortSession::isCurrent(const SortTask& task) const {
    return task.generation == m_generation;
}

void SortSession::scanned(const std::shared_ptr<SortTask>& task, ScanResult scan,
                          double scanStart) {
    // A superseded task ends here without running an engine. It still announces its end, as each
    // way out of a task does exactly once.
    if (!isCurrent(*task)) {
        emit sortTaskEnded();
        return;
    }
    Diag::log("scan: " + std::to_string(scan.items.size()) + " files in " +
              LogFormat::fixed(m_services.now() - scanStart, 1) + " s" +
              (scan.skippedOverLimit > 0
                   ? " · " + std::to_string(scan.skippedOverLimit) + " over the limit of " +
                         std::to_string(sortLimit) + " left out"
                   : std::string()));
    const int count = static_cast<int>(scan.items.size());
    // The list is filled before the engine wait, so the files can be shown while the models load.
    m_items.replace(scan.items);
    setFileCount(count);
    setOverLimit(scan.skippedOverLimit);
    task->scan = std::move(scan);
    waitForEngine(task);
}

void SortSession::waitForEngine(const std::shared_ptr<SortTask>& task) {
    // With a reused engine there is nothing to wait for; runEngine finds it in the task.
    if (!task->load) {
        runEngine(task, nullptr);
        return;
    }
    setPreparingSince(QDateTime::currentDateTime());
    task->waitStart = m_services.now();
    auto load = task->load;
    // The load may have finished during the scan. Its listeners have then already run, so the
    // outcome is taken directly.
    if (load->done) {
        engineDecided(task, false);
        return;
    }
    // From here the load and the timer race. The timer is not cancelled when the load wins; its
    // late call finds the task decided and returns.
    load->onDone.push_back([this, task] { engineDecided(task, false); });
    m_services.startTimer(m_services.engineWaitSeconds, this,
                          [this, task] { engineDecided(task, true); });
}

// Settles what the sort runs with: the loaded engine, or the built-in classifier after a timeout
// or a failed load. A cancelled load ends the sort instead.
void SortSession::engineDecided(const std::shared_ptr<SortTask>& task, bool timedOut) {
    if (task->decided)
        return;
    task->decided = true;
    auto load = task->load;
    const double waited = m_services.now() - task->waitStart;
    const bool current = isCurrent(*task);

    if (!timedOut && load->engine) {
        Diag::log("models: ready in " + LogFormat::fixed(waited, 1) + " s after the scan");
        // Kept even when the task is superseded, so the finished load is not wasted and a later
        // start can reuse it.
        m_engine = load->engine;
        if (!current) {
            emit sortTaskEnded();
            return;
        }
        setPreparingSince({});
        runEngine(task, load->engine);
        return;
    }

    if (timedOut) {
        Diag::log("watchdog: models not ready after " + whole(m_services.engineWaitSeconds) +
                  " s · this sort uses the built-in classifier only");
        // The load keeps going; a late engine serves the next sort.
        const double waitStart = task->waitStart;
        load->onDone.push_back([this, load, waitStart] {
            if (!load->engine)
                return;
            Diag::log("models: ready after " + whole(m_services.now() - waitStart) +
                      " s · the next sort uses them");
            m_engine = load->engine;
        });
        if (current)
            setSlowNote(stillLoading);
    } else {
        // The stored exception is rethrown only to learn its type. The flag moves the handling out
        // of the catch block.
        bool cancelled = false;
        try {
            std::rethrow_exception(load->failure);
        } catch (const Cancelled&) {
            cancelled = true;
        } catch (...) {
        }
        if (cancelled) {
            if (current)
                setPreparingSince({});
            // sortEnded announces the end itself, for a superseded task too, so this path must not
            // emit sortTaskEnded again.
            sortEnded(task, std::nullopt, std::make_exception_ptr(Cancelled()));
            return;
        }
        Diag::log("models: load failed · " + describeFailure(load->failure) +
                  " · this sort uses the built-in classifier only");
        if (current)
            setSlowNote(couldNotLoad);
    }

    // Reached after a timeout or a failed load. A superseded task has no use for the basic engine
    // and stops here.
    if (!current) {
        emit sortTaskEnded();
        return;
    }
    setPreparingSince({});
    // The wait itself does not watch the stop token, so a stop pressed meanwhile takes effect
    // here. When the load succeeds, the token is left to the sort.
    if (task->stop.stop_requested()) {
        sortEnded(task, std::nullopt, std::make_exception_ptr(Cancelled()));
        return;
    }
    runEngine(task, nullptr);
}

void SortSession::runEngine(const std::shared_ptr<SortTask>& task,
                            std::shared_ptr<SortEngine> loaded) {
    // The order of preference is the engine just loaded, then the reused one, then the basic one.
    // After a timeout or a failed load the first two are null.
    std::shared_ptr<SortEngine> engine = loaded         ? std::move(loaded)
                                         : task->reused ? task->reused
                                                        : m_services.basicEngine();
    // Renaming and the output folder are read from the settings now, so a change made during the
    // wait still counts. The folder names and the all-files choice were fixed at the start.
    SortOptions options(task->folderNames, sortLimit, !m_settings.keepNames(), task->allFiles);
    std::optional<std::filesystem::path> output;
    if (m_settings.outputPath())
        output = Organizer::outputRoot(task->sources, std::chrono::system_clock::now(),
                                       m_services.home, m_settings.outputPath());

    auto relay = m_relay;
    const std::uint64_t generation = task->generation;
    // Every event is handed to the main thread; the sort never waits for it.
    SortEngine::EventSink sink = [relay, generation, this](SortEvent event) {
        // The generation is checked on delivery, not on sending, so events already queued when a
        // newer start or New Shoot comes are dropped too.
        relay->post([this, generation, event = std::move(event)] {
            if (generation == m_generation)
                handle(event);
        });
    };
    m_workers.start([relay, task, engine, options = std::move(options), output,
                     sink = std::move(sink), this](std::stop_token quit) {
        // A quit stops the sort as Stop does.
        const std::stop_callback onQuit(quit, [task] { task->stop.request_stop(); });
        // Either a record or a failure is filled in below. `onQuit` has to stay in scope until the
        // sort returns, because a stop_callback unregisters when it is destroyed.
        std::optional<SortRun> record;
        std::exception_ptr failure;
        try {
            record = engine->sort(task->sources, options, output, task->scan, sink,
                                  task->stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted after the sort's own events. The relay keeps the order, so m_pass1Done is up to
        // date when sortEnded reads it.
        relay->post([this, task, record = std::move(record), failure]() mutable {
            sortEnded(task, std::move(record), failure);
        });
    });
}

// A finished sort is reported even when it was superseded, while a stop or failure touches the
// session only for the current task. Success sets no phase here, as the Organized event has done
// that. After pass 1 its results survive a stop or failure; before it the phase returns to drop.
void SortSession::sortEnded(const std::shared_ptr<SortTask>& task, std::optional<SortRun> record,
                            std::exception_ptr failure) {
    if (record) {
        finishSort(*record);
    } else if (isCurrent(*task)) {
        try {
            std::rethrow_exception(failure);
        } catch (const Cancelled&) {
            Diag::log("sort: stopped");
            if (!m_pass1Done)
                backToDrop();
        } catch (const std::exception& error) {
            Diag::log("sort: failed · " + Diag::describe(error));
            // A chosen output folder that went away during the sort is named as at the start.
            const auto gone =
                m_settings.outputPath()
                    ? SourceCheck::outputRefusal(*m_settings.outputPath(), m_services.home)
                    : std::nullopt;
            setError(gone ? *gone : QString::fromStdString(error.what()));
            setPhase(m_pass1Done ? Phase::Done : Phase::Drop);
        } catch (...) {
            Diag::log("sort: failed · unknown");
            setPhase(m_pass1Done ? Phase::Done : Phase::Drop);
        }
    }
    emit sortTaskEnded();
}

void SortSession::finishSort(const SortRun& record) {
    std::int64_t photos = 0;
    std::int64_t videos = 0;
    // Each comparison adds 0 or 1. A file that is neither photo nor video counts only in the
    // total: six photos, three videos and one other are reported as 10, 6 and 3.
    for (const auto& file : record.files) {
        photos += file.kind == MediaKind::photo;
        videos += file.kind == MediaKind::video;
    }
    if (m_services.reporter)
        m_services.reporter->report("sorted", static_cast<std::int64_t>(record.files.size()),
                                    photos, videos);
}

// Only asks; the phase changes later, when the sort's end comes back through the relay. The task
// is kept after it ends, so a late call merely marks a finished one.
void SortSession::stopSort() {
    if (m_sortTask)
        m_sortTask->stop.request_stop();
}

// Leaves the sources, the counts, the error, the phase and the generation alone. Called by itself
// during a sort, it does not keep that sort's next events from filling the lists again.
void SortSession::clearResults() {
    m_items.clear();
    m_analyzed.clear();
    m_refined.clear();
    setPass1Done(false);
    setNaming(std::nullopt);
    setPreparingSince({});
    setSlowNote({});
    if (!m_folders.empty()) {
        m_folders.clear();
        emit foldersChanged();
    }
    if (m_thumbs->count() > 0) {
        m_thumbs->clear();
        emit thumbsChanged();
    }
    setRun(std::nullopt);
}

void SortSession::newShoot() {
    // In the done phase a sort may still be refining. It is not stopped then: it runs on, and only
    // its events are ignored.
    if (m_phase == Phase::Sorting && m_sortTask) {
        // Stopped as Stop does; whatever it still sends changes nothing any more.
        stopSort();
        Diag::log("sort: stopped");
    }
    // Without this the stopped sort would still count as current and its late events would refill
    // the lists cleared below. It is also why the stop is logged above: sortEnded stays silent for
    // a superseded task.
    ++m_generation;
    backToDrop();
}

void SortSession::backToDrop() {
    clearResults();
    setSources({});
    setFileCount(0);
    setOverLimit(0);
    // Last, so whoever reacts to the phase change finds the session already empty.
    setPhase(Phase::Drop);
}

void SortSession::handle(const SortEvent& event) {
    if (const auto* scanned = event.as<SortEvent::Scanned>()) {
        setFileCount(static_cast<int>(scanned->items.size()));
        setOverLimit(scanned->overLimit);
        // scanned() has normally filled the list already. An equal count is taken as the same
        // list, which spares the view a needless replacement.
        if (m_items.count() != static_cast<int>(scanned->items.size()))
            m_items.replace(scanned->items);
    } else if (const auto* analyzed = event.as<SortEvent::Analyzed>()) {
        // The thumbnail and the folder are in place before the file is appended, so a view
        // reacting to the new row finds both.
        if (analyzed->thumbnail && !analyzed->thumbnail->empty()) {
            m_thumbs->put(analyzed->file.id,
                          toQImage(ImageTools::scaled(*analyzed->thumbnail, thumbnailSide)));
            emit thumbsChanged();
        }
        addFolder(analyzed->file.category);
        m_analyzed.append(analyzed->file);
    } else if (const auto* organized = event.as<SortEvent::Organized>()) {
        // Pass 1 ends here. The phase becomes done while refining may go on, so later events still
        // arrive in that phase.
        setRun(organized->run);
        setPass1Done(true);
        setPhase(Phase::Done);
    } else if (const auto* naming = event.as<SortEvent::Naming>()) {
        setNaming(*naming);
    } else if (const auto* refined = event.as<SortEvent::Refined>()) {
        // Refining can change a file's category, so its card may be new even though the file is
        // not.
        addFolder(refined->file.category);
        m_refined.append(refined->file);
    } else if (event.as<SortEvent::Stalled>()) {
        setSlowNote(slowStep);
    } else if (const auto* finished = event.as<SortEvent::Finished>()) {
        setRun(finished->run);
        // Closes the progress even if the last steps were not reported: 7 of 10 becomes 10 of 10.
        // Without any progress it stays absent.
        if (m_naming)
            setNaming(SortEvent::Naming{m_naming->total, m_naming->total});
    }
}

void SortSession::refiled(SortRun run, SortedFile moved) {
    // Copied first, because `moved` is given away before the folder is added.
    const Category target = moved.category;
    setRun(std::move(run));
    m_refined.append(std::move(moved));
    addFolder(target);
}

std::optional<SortedFile> SortSession::latestFile(std::int64_t fileId) const {
    const auto find = [fileId](const std::vector<SortedFile>& files) -> const SortedFile* {
        // Searches from the back, as a file refined and then moved is in the list more than once
        // and the last entry is the valid one.
        const auto found = std::find_if(files.rbegin(), files.rend(),
                                        [&](const SortedFile& file) { return file.id == fileId; });
        return found == files.rend() ? nullptr : &*found;
    };
    if (const auto* file = find(m_refined.values()))
        return *file;
    if (m_run)
        if (const auto* file = find(m_run->files))
            return *file;
    if (const auto* file = find(m_analyzed.values()))
        return *file;
    return std::nullopt;
}

QVariantMap SortSession::file(qint64 fileId) const {
    const auto latest = latestFile(static_cast<std::int64_t>(fileId));
    return latest ? SortedFileListModel::describe(*latest) : QVariantMap();
}

std::vector<std::pair<Category, int>> SortSession::categoryCountList() const {
    // Counts each file once, under its latest category, while `order` remembers where it was first
    // seen. A file analyzed under one card and refined into another counts only for the second.
    std::unordered_map<std::int64_t, const SortedFile*> latest;
    std::vector<std::int64_t> order;
    const auto put = [&](const SortedFile& file) {
        // `second` is true only for a new id; a known id gets its newer version and keeps its
        // place.
        if (latest.insert_or_assign(file.id, &file).second)
            order.push_back(file.id);
    };
    // The run's record replaces pass 1's list once there is one; the refined versions then
    // override either.
    for (const auto& file : m_run ? m_run->files : m_analyzed.values())
        put(file);
    for (const auto& file : m_refined.values())
        put(file);
    std::vector<std::pair<Category, int>> counts;
    for (const auto id : order) {
        const Category card = cardCategory(latest[id]->category);
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& entry) { return entry.first == card; });
        if (found == counts.end())
            counts.emplace_back(card, 1);
        else
            ++found->second;
    }
    return counts;
}

// The map sorts by key, so the first-seen order of categoryCountList is lost here.
QVariantMap SortSession::categoryCounts() const {
    QVariantMap map;
    for (const auto& [category, count] : categoryCountList())
        map.insert(QString::fromStdString(category.key()), count);
    return map;
}

} // namespace quorrel
