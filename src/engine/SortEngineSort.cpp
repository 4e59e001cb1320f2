// The sort run and its pass-1 window.

#include "catalogue/Diag.h"
#include "catalogue/LogFormat.h"
#include "catalogue/MediaScanner.h"
#include "engine/Mailbox.h"
#include "engine/RefiningPass.h"
#include "engine/SortEngine.h"
#include "engine/Watchdog.h"
#include "organizer/Naming.h"
#include "organizer/Placement.h"
#include "platform/files/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <variant>

namespace quorrel {
namespace fs = std::filesystem;

namespace {

using Clock = Pass1Watch::Clock;

// Seconds between two moments of the steady clock.
double secondsSince(Clock::time_point start, Clock::time_point now = Clock::now()) {
    return std::chrono::duration<double>(now - start).count();
}

// What the files in analysis hand to the window: a stall report, or one file's answer. Shared
// with the watchdog threads, which may outlive the window.
struct Stall {
    std::string step;
};
using Inbox = Mailbox<std::variant<Stall, SortEngine::Analysis>>;

std::string startLine(const std::vector<MediaItem>& items, const SortOptions& options, bool clip,
                      bool speech, SortMode mode) {
    std::int64_t counts[4] = {0, 0, 0, 0};
    for (const MediaItem& item : items)
        counts[static_cast<int>(item.kind)] += 1;
    auto count = [&](MediaKind kind) {
        return std::to_string(counts[static_cast<int>(kind)]);
    };
    return "pass 1: start · " + std::to_string(items.size()) + " files (" +
           count(MediaKind::photo) + " photos, " + count(MediaKind::video) + " videos, " +
           count(MediaKind::audio) + " audio, " + count(MediaKind::document) + " other) · " +
           std::to_string(options.concurrency) + " at once · CLIP " + (clip ? "on" : "off") +
           " · Whisper " + (speech ? "on" : "off") + " · " + std::string(toString(mode));
}

std::string rate(std::size_t files, double seconds) {
    return LogFormat::fixed(static_cast<double>(files) / std::max(seconds, 0.1), 1);
}

} // namespace

std::vector<SortEngine::Pending>
SortEngine::runPass1(const std::vector<MediaItem>& items, const std::vector<std::size_t>& order,
                     const std::shared_ptr<const SortOptions>& options,
                     const std::shared_ptr<Watchdog>& watchdog, const EventSink& onEvent,
                     std::stop_token stop, Clock::time_point start) {
    std::vector<Pending> pending;
    auto inbox = std::make_shared<Inbox>();
    Clock::time_point lastProgress = start;
    std::size_t next = 0;
    std::size_t running = 0;
    std::exception_ptr failure; // once set, the window only waits for the files in analysis

    auto startNext = [&] {
        const MediaItem& item = items[order[next]];
        ++next;
        try {
            startWatched(
                item, options, watchdog,
                [inbox](const std::string& step) { inbox->push(Stall{step}); },
                [inbox](Analysis analysis) { inbox->push(std::move(analysis)); });
            ++running;
        } catch (...) {
            failure = std::current_exception();
        }
    };

    for (std::int64_t i = 0; i < options->concurrency && next < order.size() && !failure; ++i)
        startNext();

    while (running > 0) {
        auto message = inbox->pop();
        if (auto* stall = std::get_if<Stall>(&message)) {
            if (!failure)
                onEvent(SortEvent{SortEvent::Stalled{stall->step}});
            continue;
        }
        --running;
        if (failure)
            continue;
        Analysis& analysis = std::get<Analysis>(message);
        // Sent before the file counts, so that nothing about the pass can overtake it.
        onEvent(SortEvent{SortEvent::Analyzed{analysis.pending.file, analysis.thumbnail}});
        pending.push_back(std::move(analysis.pending));

        const Clock::time_point now = Clock::now();
        const double elapsed = secondsSince(start, now);
        if (pending.size() == 1)
            Diag::log("pass 1: first file done after " + LogFormat::fixed(elapsed, 1) + " s");
        if (secondsSince(lastProgress, now) >= 5.0) {
            lastProgress = now;
            Diag::log("pass 1: " + std::to_string(pending.size()) + "/" +
                      std::to_string(order.size()) + " files in " + LogFormat::fixed(elapsed, 0) +
                      " s (" + rate(pending.size(), elapsed) +
                      " files/s) · now: " + watchdog->watch()->nowSummary());
        }
        if (stop.stop_requested()) {
            failure = std::make_exception_ptr(Cancelled());
            continue;
        }
        if (next < order.size())
            startNext();
    }
    if (failure)
        std::rethrow_exception(failure);
    return pending;
}

SortRun SortEngine::sort(const std::vector<fs::path>& sources, const SortOptions& options,
                         const std::optional<fs::path>& output, std::optional<ScanResult> scanned,
                         const EventSink& onEvent, std::stop_token stop) {
    ScanResult scan = scanned ? std::move(*scanned)
                              : MediaScanner::scan(sources, options.limit, options.allFiles);
    onEvent(SortEvent{SortEvent::Scanned{scan.items, scan.skippedOverLimit}});
    Diag::log(startLine(scan.items, options, m_clip != nullptr, m_speech != nullptr, m_mode));

    auto watch = std::make_shared<Pass1Watch>();
    {
        std::lock_guard lock(m_watchLock);
        m_watch = watch;
    }
    auto watchdog = std::make_shared<Watchdog>(watch, stallLimit());
    const Clock::time_point start = Clock::now();

    // Photos, videos and audio first, documents last, each group in scan order.
    std::vector<std::size_t> order(scan.items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return scan.items[i].kind != MediaKind::document; });

    auto sharedOptions = std::make_shared<const SortOptions>(options);
    std::vector<Pending> pending =
        runPass1(scan.items, order, sharedOptions, watchdog, onEvent, stop, start);

    const double elapsed = secondsSince(start);
    std::string done = "pass 1: done · " + std::to_string(pending.size()) + " files in " +
                       LogFormat::fixed(elapsed, 1) + " s (" + rate(pending.size(), elapsed) +
                       " files/s)";
    const std::vector<std::string> off = watchdog->switchedOff();
    for (std::size_t i = 0; i < off.size(); ++i)
        done += (i == 0 ? " · switched off: " : ", ") + off[i];
    Diag::log(done);
    Diag::log("pass 1 steps: " + watch->report());

    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.file.id < b.file.id; });
    std::vector<SortedFile> files;
    files.reserve(pending.size());
    for (const Pending& entry : pending)
        files.push_back(entry.file);
    Organizer::assignNames(files, !options.rename);

    const Date now = std::chrono::system_clock::now();
    SortRun run;
    run.version = 1;
    run.createdAt = now;
    run.sources = sources;
    run.output =
        output ? *output : Organizer::outputRoot(sources, now, UserFolders::home(), std::nullopt);
    run.mode = m_mode;
    run.model = modelName();
    run.files = std::move(files);
    if (!options.rename)
        run.keepNames = true;
    if (scan.skippedOverLimit > 0)
        run.notes.push_back(std::to_string(scan.skippedOverLimit) + " file(s) over the limit of " +
                            std::to_string(options.limit) + " were not sorted.");

    // The folder the caller chose is never made anew (on the internal disk, in place of an
    // unplugged one); only the default location is made when missing.
    std::error_code unseen;
    if (output && !std::filesystem::is_directory(output->parent_path(), unseen))
        throw FileSystemError(ENOENT, "find the folder for sorted folders", output->parent_path());
    const Clock::time_point writing = Clock::now();
    Organizer::write(run);
    std::set<std::string> folders;
    for (const SortedFile& file : run.files)
        folders.insert(file.category.folderName());
    Diag::log("folders written in " + LogFormat::fixed(secondsSince(writing), 1) + " s · " +
              std::to_string(folders.size()) + " folders");
    onEvent(SortEvent{SortEvent::Organized{run}});

    // Pass 2 when it has candidates (it needs a transcriber or a describer); it sends `finished`.
    return RefiningPass(m_speech, m_describers)
        .run(std::move(run), pending, options, onEvent, std::move(stop));
}

} // namespace quorrel
