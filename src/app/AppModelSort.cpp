// Starting and running a sort, and the sort's events into the state.
#include "app/AppModel.h"
#include "app/FailureText.h"

#include "analysis/ImageTools.h"
#include "analysis/ModelStore.h"
#include "app/MainThreadRelay.h"
#include "app/SourceCheck.h"
#include "app/UsageReporter.h"
#include "catalogue/Diag.h"
#include "catalogue/LogFormat.h"
#include "catalogue/MediaScanner.h"
#include "engine/SortEngine.h"
#include "organizer/Naming.h"

#include <QImage>

#include <chrono>
#include <cmath>
#include <limits>
#include <stop_token>

namespace quorrel {

// A model load running beside a sort: its outcome, and who is told of it on the main thread.
struct AppModel::EngineLoad {
    // Set on the main thread by the closure that runSort posts, after the loader has returned or
    // thrown. waitForEngine reads it on the same thread, so no lock guards it.
    bool done = false;
    std::shared_ptr<SortEngine> engine;
    std::exception_ptr failure;
    std::vector<std::function<void()>> onDone;
};

// What one accepted start captures, and where its task stands.
struct AppModel::SortTask {
    // Compared with m_generation by isCurrent. A later start or newShoot raises that counter and
    // so turns this task stale.
    std::uint64_t generation = 0;
    std::vector<std::filesystem::path> sources;
    bool allFiles = true;
    std::vector<std::string> folderNames;
    std::shared_ptr<SortEngine> reused;
    std::shared_ptr<EngineLoad> load; // absent when an engine is reused
    // Requested by stopSort or by a quit. engineDecided looks at it before it falls back to the
    // basic engine, and engine->sort gets its token.
    std::stop_source stop;
    // Filled by scanned before an engine runs; the sort worker then reads it, so it must not
    // change after that.
    std::optional<ScanResult> scan;
    double waitStart = 0;
    // The load's listener and the wait's timer both call engineDecided. The first call sets this
    // and the second returns at once.
    bool decided = false; // the engine wait has an outcome
};

namespace {

constexpr const char* nothingThere = "There is nothing to sort in that folder.";
constexpr const char* onlyDocuments =
    "No photos, videos or audio there. Turn on \"Sort all files\" to sort documents too.";
constexpr const char* stillLoading = "basic sort: the AI is still loading";
constexpr const char* couldNotLoad = "basic sort: the AI couldn't load";
constexpr const char* slowStep = "skipped a slow step";

// Copies row by row through scanLine, so the two images need not share a row stride. A row is
// width * 4 bytes: 100 pixels copy 400.
QImage toQImage(const RgbaImage& image) {
    QImage out(image.width, image.height, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out.scanLine(y), image.row(y), static_cast<std::size_t>(image.width) * 4);
    return out;
}

// Cuts the fraction off instead of rounding: 59.9 gives "59".
std::string whole(double seconds) {
    return std::to_string(static_cast<long long>(std::trunc(seconds)));
}

} // namespace

// Empty pieces go in the split, and pieces that trimming leaves empty go in the loop: "Beach,
// ,Family,," gives "Beach" and "Family". Order and duplicates are kept.
std::vector<std::string> AppModel::folderNames(const QString& text) {
    std::vector<std::string> names;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        std::string name = SortOptions::trimBlanks(piece.toStdString());
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

// URLs that are not local files are dropped without a message. If none remain, the overload below
// returns before it touches the state.
void AppModel::start(const QList<QUrl>& sources) {
    std::vector<std::filesystem::path> paths;
    for (const auto& url : sources)
        if (url.isLocalFile())
            paths.emplace_back(url.toLocalFile().toStdString());
    start(paths);
}

// Accepted only in Drop or Done, so a second start while Sorting does nothing. All checks come
// before clearResults: a refused start changes only the error and the undo note, and earlier
// results stay.
void AppModel::start(const std::vector<std::filesystem::path>& sources) {
    if (m_phase != Phase::Drop && m_phase != Phase::Done)
        return;
    if (sources.empty())
        return;
    setError({});
    setUndoNote({});

    // A source or chosen output folder that is not there is refused before anything is made.
    auto refusal = SourceCheck::refusal(sources, m_services.home);
    if (!refusal && m_settings.outputPath())
        refusal = SourceCheck::outputRefusal(*m_settings.outputPath(), m_services.home);
    if (refusal) {
        setError(*refusal);
        return;
    }

    const bool allFiles = m_settings.sortAllFiles();
    // Listed without a practical limit, so this count can be above sortLimit. It is provisional:
    // scanned replaces it with the number of items kept.
    const auto count = static_cast<int>(
        MediaScanner::list(sources, std::numeric_limits<std::int64_t>::max(), allFiles)
            .urls.size());
    if (count == 0) {
        setError(!allFiles && SourceCheck::holdsOtherFiles(sources) ? onlyDocuments : nothingThere);
        return;
    }

    // Also resets m_pass1Done, by which sortEnded decides whether a stop or failure returns to
    // Drop or stays at Done.
    clearResults();
    setSources(sources);
    setFileCount(count);
    setOverLimit(0);
    setPhase(Phase::Sorting);

    auto task = std::make_shared<SortTask>();
    // Raising the counter makes earlier tasks stale: their events, still queued ones included, no
    // longer reach handle.
    task->generation = ++m_generation;
    task->sources = sources;
    task->allFiles = allFiles;
    task->folderNames = folderNames(m_customFolders);
    const bool quick = sortsQuick();
    const std::string modeWord = quick ? "quick" : "precise";
    // A kept engine is reused only when its mode matches the current setting. Otherwise reused
    // stays null and runSort starts a load.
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

// Starts up to two workers side by side, the model load and the scan. They meet again on the main
// thread: scanned leads to waitForEngine, which looks at the load's outcome.
void AppModel::runSort(const std::shared_ptr<SortTask>& task) {
    auto relay = m_relay;
    if (!task->reused) {
        task->load = std::make_shared<EngineLoad>();
        // Loading cannot be interrupted and may take long: a quit leaves it behind.
        m_workers.start(
            [relay, load = task->load, loader = m_services.loadEngine,
             store = m_services.store](std::stop_token) {
                std::shared_ptr<SortEngine> engine;
                std::exception_ptr failure;
                // Whatever the loader throws is carried to the main thread as an exception_ptr,
                // where engineDecided sorts a cancellation from a failure.
                try {
                    engine = loader(*store);
                } catch (...) {
                    failure = std::current_exception();
                }
                relay->post([load, engine, failure] {
                    load->done = true;
                    load->engine = engine;
                    load->failure = failure;
                    // The outcome is stored first because the listeners read it. Moving the list
                    // out also breaks an ownership cycle: a listener holds the task or the load,
                    // the task holds the load, and the load holds the list. They are released when
                    // this closure ends.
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
            ScanResult scan = MediaScanner::scan(task->sources, sortLimit, task->allFiles);
            // The closure is mutable so that the scan can be moved on into scanned instead of
            // copied.
            relay->post([this, task, scanStart, scan = std::move(scan)]() mutable {
                scanned(task, std::move(scan), scanStart);
            });
        },
        WorkerThreads::AtShutdown::abandon);
}

// Turns false after a later start or newShoot, but not after stopSort: a stopped task is still
// current, so its end may still change the state.
bool AppModel::isCurrent(const SortTask& task) const {
    return task.generation == m_generation;
}

// Takes the scan's result on the main thread. A stale task ends here, without waiting for an
// engine or touching the items.
void AppModel::scanned(const std::shared_ptr<SortTask>& task, ScanResult scan, double scanStart) {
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
    m_items.replace(scan.items);
    setFileCount(count);
    setOverLimit(scan.skippedOverLimit);
    // Moved last, since the lines above still read the scan.
    task->scan = std::move(scan);
    waitForEngine(task);
}

// A reused engine runs at once. Otherwise the wait starts only now, after the scan, so a slow scan
// takes nothing from the engine's waiting time.
void AppModel::waitForEngine(const std::shared_ptr<SortTask>& task) {
    if (!task->load) {
        runEngine(task, nullptr);
        return;
    }
    setPreparingSince(QDateTime::currentDateTime());
    task->waitStart = m_services.now();
    auto load = task->load;
    // The load may have finished during the scan. The flag can't change between this test and the
    // push_back below, because it is set on this same thread.
    if (load->done) {
        engineDecided(task, false);
        return;
    }
    load->onDone.push_back([this, task] { engineDecided(task, false); });
    // The timer is not cancelled when the load wins; its late call finds decided set and returns.
    m_services.startTimer(m_services.engineWaitSeconds, this,
                          [this, task] { engineDecided(task, true); });
}

// Settles which engine the task gets. A loaded one is used; a timeout or a failed load falls back
// to the basic engine; a cancelled load ends the sort. A stale task runs no engine on any of these
// paths.
void AppModel::engineDecided(const std::shared_ptr<SortTask>& task, bool timedOut) {
    if (task->decided)
        return;
    task->decided = true;
    auto load = task->load;
    const double waited = m_services.now() - task->waitStart;
    const bool current = isCurrent(*task);

    if (!timedOut && load->engine) {
        Diag::log("models: ready in " + LogFormat::fixed(waited, 1) + " s after the scan");
        // Kept before the check for a stale task, so that a later start can reuse the engine even
        // when this sort is no longer wanted.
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
        // Joins the listener from waitForEngine, which returns early now that decided is set. Only
        // this one then stores the late engine, and the sort under way keeps the basic one.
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
        bool cancelled = false;
        try {
            // Rethrown only to learn its type: Cancelled ends the sort, anything else lets it go
            // on with the basic engine.
            std::rethrow_exception(load->failure);
        } catch (const Cancelled&) {
            cancelled = true;
        } catch (...) {
        }
        if (cancelled) {
            if (current)
                setPreparingSince({});
            sortEnded(task, std::nullopt, std::make_exception_ptr(Cancelled()));
            return;
        }
        Diag::log("models: load failed · " + describeFailure(load->failure) +
                  " · this sort uses the built-in classifier only");
        if (current)
            setSlowNote(couldNotLoad);
    }

    if (!current) {
        emit sortTaskEnded();
        return;
    }
    setPreparingSince({});
    // A stop requested during the wait is honoured here, before a worker starts. sortEnded then
    // treats it like a stop inside the engine.
    if (task->stop.stop_requested()) {
        sortEnded(task, std::nullopt, std::make_exception_ptr(Cancelled()));
        return;
    }
    runEngine(task, nullptr);
}

void AppModel::runEngine(const std::shared_ptr<SortTask>& task,
                         std::shared_ptr<SortEngine> loaded) {
    // The order is the engine just loaded, then the reused one, then the basic one. The basic
    // engine is not stored in m_engine, so this fallback does not stand in for a loaded engine at
    // the next start.
    std::shared_ptr<SortEngine> engine = loaded         ? std::move(loaded)
                                         : task->reused ? task->reused
                                                        : m_services.basicEngine();
    // The folder names and the all-files choice date from the start, while keepNames and the
    // output path are read now, after any wait for the engine.
    SortOptions options(task->folderNames, sortLimit, !m_settings.keepNames(), task->allFiles);
    std::optional<std::filesystem::path> output;
    if (m_settings.outputPath())
        output = Organizer::outputRoot(task->sources, std::chrono::system_clock::now(),
                                       m_services.home, m_settings.outputPath());

    auto relay = m_relay;
    const std::uint64_t generation = task->generation;
    // Every event is handed to the main thread; the sort never waits for it.
    SortEngine::EventSink sink = [relay, generation, this](SortEvent event) {
        relay->post([this, generation, event = std::move(event)] {
            if (generation == m_generation)
                handle(event);
        });
    };
    m_workers.start([relay, task, engine, options = std::move(options), output,
                     sink = std::move(sink), this](std::stop_token quit) {
        // A quit stops the sort as Stop does.
        const std::stop_callback onQuit(quit, [task] { task->stop.request_stop(); });
        std::optional<SortRun> record;
        std::exception_ptr failure;
        try {
            record = engine->sort(task->sources, options, output, task->scan, sink,
                                  task->stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        relay->post([this, task, record = std::move(record), failure]() mutable {
            sortEnded(task, std::move(record), failure);
        });
    });
}

// A record is reported even for a stale task, because that sort did finish. A failure changes the
// state only while the task is current. The results themselves arrive through handle, not here.
void AppModel::sortEnded(const std::shared_ptr<SortTask>& task, std::optional<SortRun> record,
                         std::exception_ptr failure) {
    if (record) {
        finishSort(*record);
    } else if (isCurrent(*task)) {
        try {
            std::rethrow_exception(failure);
        } catch (const Cancelled&) {
            Diag::log("sort: stopped");
            // Before the Organized event there is nothing to keep, so the state is cleared. After
            // it the phase is already Done and the results stay.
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
            // Unlike a stop, a failure before Organized only changes the phase: the sources and
            // scanned items are not cleared.
            setPhase(m_pass1Done ? Phase::Done : Phase::Drop);
        } catch (...) {
            Diag::log("sort: failed · unknown");
            setPhase(m_pass1Done ? Phase::Done : Phase::Drop);
        }
    }
    emit sortTaskEnded();
}

// A comparison adds 1 or 0, so three photos, one video and one other file are reported as 5, 3 and
// 1.
void AppModel::finishSort(const SortRun& record) {
    std::int64_t photos = 0;
    std::int64_t videos = 0;
    for (const auto& file : record.files) {
        photos += file.kind == MediaKind::photo;
        videos += file.kind == MediaKind::video;
    }
    if (m_services.reporter)
        m_services.reporter->report("sorted", static_cast<std::int64_t>(record.files.size()),
                                    photos, videos);
}

// Only asks. The phase changes later, when the worker has ended and sortEnded runs.
void AppModel::stopSort() {
    if (m_sortTask)
        m_sortTask->stop.request_stop();
}

// Leaves the sources, counts, phase and error to the caller. The folder and thumbnail signals are
// sent only if there was something to clear.
void AppModel::clearResults() {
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

// Stops a task only in the Sorting phase. One still running in Done goes on, but the raised
// generation makes its events and failures count for nothing.
void AppModel::newShoot() {
    if (m_phase == Phase::Sorting && m_sortTask) {
        // Stopped as Stop does; whatever it still sends changes nothing any more.
        stopSort();
        // Logged here because sortEnded will find the task stale and log nothing.
        Diag::log("sort: stopped");
    }
    ++m_generation;
    backToDrop();
}

void AppModel::backToDrop() {
    clearResults();
    setSources({});
    setFileCount(0);
    setOverLimit(0);
    setPhase(Phase::Drop);
}

// Applies one event of the current sort on the main thread; the sink in runEngine has already
// dropped those of stale tasks.
void AppModel::handle(const SortEvent& event) {
    if (const auto* scanned = event.as<SortEvent::Scanned>()) {
        setFileCount(static_cast<int>(scanned->items.size()));
        setOverLimit(scanned->overLimit);
        // scanned has usually filled the model already, so the items are replaced only when the
        // counts differ.
        if (m_items.count() != static_cast<int>(scanned->items.size()))
            m_items.replace(scanned->items);
    } else if (const auto* analyzed = event.as<SortEvent::Analyzed>()) {
        if (analyzed->thumbnail && !analyzed->thumbnail->empty()) {
            m_thumbs->put(analyzed->file.id,
                          toQImage(ImageTools::scaled(*analyzed->thumbnail, thumbnailSide)));
            emit thumbsChanged();
        }
        addFolder(analyzed->file.category);
        m_analyzed.append(analyzed->file);
    } else if (const auto* organized = event.as<SortEvent::Organized>()) {
        setRun(organized->run);
        setPass1Done(true);
        // The sort may still be running: naming and refined files can follow while the phase is
        // Done, and start is accepted again from here.
        setPhase(Phase::Done);
    } else if (const auto* naming = event.as<SortEvent::Naming>()) {
        setNaming(*naming);
    } else if (const auto* refined = event.as<SortEvent::Refined>()) {
        addFolder(refined->file.category);
        m_refined.append(refined->file);
    } else if (event.as<SortEvent::Stalled>()) {
        setSlowNote(slowStep);
    } else if (const auto* finished = event.as<SortEvent::Finished>()) {
        setRun(finished->run);
        // Fills the progress up if naming was ever reported: 7 of 12 becomes 12 of 12.
        if (m_naming)
            setNaming(SortEvent::Naming{m_naming->total, m_naming->total});
    }
}

} // namespace quorrel
