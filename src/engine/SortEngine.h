#pragma once

#include "catalogue/MediaItem.h"
#include "catalogue/ScanResult.h"
#include "catalogue/SortMode.h"
#include "engine/Pass1Watch.h"
#include "engine/SortEnginePending.h"
#include "engine/SortEvent.h"
#include "engine/SortOptions.h"
#include "engine/StepAnalysers.h"
#include "organizer/SortRun.h"
#include "organizer/SortedFile.h"
#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quorrel {

class Describer;
class ModelStore;
class SpeechTranscriber;
class Watchdog;

// The long-lived object that runs sorts: it holds the models a sort uses (the CLIP matcher, a
// speech transcriber and vision-language describers, each absent allowed) and the step watch of
// the current run. The factory makes neither a transcriber nor describers. Always held
// by shared_ptr (make one with `create`, `basic` or `load`): every file's analysis runs on a
// thread of its own that keeps the engine alive, so a thread abandoned by the watchdog never
// outlives what it reads.
//
// One engine runs one sort at a time; `sort` blocks the calling thread until the sort ends.
// The fixed fields are read by every analysis thread without locks.
class SortEngine : public std::enable_shared_from_this<SortEngine> {
public:
    using Pending = SortEnginePending;

    // One file's pass-1 answer: the pending result and the thumbnail the `analyzed` event
    // carries (longer side at most 256 pixels; absent for files without one).
    struct Analysis {
        Pending pending;
        std::shared_ptr<const RgbaImage> thumbnail;
    };

    // The caller's event callback. Called on the sorting thread, one event after another in
    // the order the sort produces them; it must return at once and must not throw.
    using EventSink = std::function<void(SortEvent)>;
    // Told the name of a step the watchdog switched off.
    using StallSink = std::function<void(const std::string& step)>;
    // What analyses one file in pass 1 (`analyze` unless a test puts another in).
    using Analyzer = std::function<Analysis(const SortEngine&, const MediaItem&, const SortOptions&,
                                            Pass1Watch&)>;

    // Longest time a step may run before the watchdog switches it off: 20 seconds.
    static constexpr double defaultStallLimit = 20.0;
    static double stallLimit();
    static void setStallLimit(double seconds);

    // An engine with the given models and a fresh, empty step watch. With a CLIP matcher this
    // prepares the built-in classifier's label prompts, which takes a while.
    static std::shared_ptr<SortEngine>
    create(SortMode mode, std::shared_ptr<const ClipMatcher> clip,
           std::shared_ptr<const SpeechTranscriber> speech,
           std::vector<std::shared_ptr<const Describer>> describers = {});
    // Quick mode, no CLIP matcher, no speech transcriber, no describers.
    static std::shared_ptr<SortEngine> basic();

    // A quick-mode engine with the CLIP matcher of the store's "clip" and "clip-tokenizer"
    // components, both of which must be installed and verified, and the theme embeddings at
    // the store's `themesURL` (a missing or broken themes file gives an empty cache). Throws
    // ModelStoreError::missing("clip") when a component or the compiled image encoder is
    // missing, FileSystemError when the clip folder cannot be listed, and the tokenizer's or the
    // matcher's error when one cannot be loaded. Logs nothing. `mode` and `vlmWorkers` are
    // accepted and have no effect. Slow: run it beside the user interface.
    static std::shared_ptr<SortEngine> load(const ModelStore& store,
                                            SortMode mode = SortMode::quick, int vlmWorkers = 0);

    SortMode mode() const { return m_mode; }
    const std::shared_ptr<const ClipMatcher>& clip() const { return m_clip; }
    const std::shared_ptr<const SpeechTranscriber>& speech() const { return m_speech; }
    const std::vector<std::shared_ptr<const Describer>>& describers() const { return m_describers; }
    // The first describer, absent without any.
    std::shared_ptr<const Describer> describer() const;
    // The name the first describer's model reports, stored in the run record's `model`; absent
    // without describers.
    std::optional<std::string> modelName() const;

    // The step watch of the current (or last) run; replaced at the start of every sort.
    std::shared_ptr<Pass1Watch> watch() const;

    // Runs one whole sort: scans the sources (unless `scanned` is given), analyses every file
    // in pass 1 (`options.concurrency` at a time, each under the watchdog, on threads of
    // utility priority), names and places the files in the output folder (`output`, else the
    // organizer's default folder) and writes the run record. Sends `scanned`, one `analyzed`
    // per file, `stalled` for every step switched off, `organized` and `finished` through
    // `onEvent`, and returns the run that `finished` carries. Throws Cancelled when `stop` is
    // requested during pass 1 (after the files in analysis have answered; nothing is written),
    // and the organizer's error when the output folder cannot be written. A given `output`
    // goes inside a folder the caller chose: when that folder is gone by the time the files are
    // placed (its disk unplugged), FileSystemError ENOENT is thrown and nothing is made.
    SortRun sort(const std::vector<std::filesystem::path>& sources, const SortOptions& options,
                 const std::optional<std::filesystem::path>& output,
                 std::optional<ScanResult> scanned, const EventSink& onEvent,
                 std::stop_token stop = {});

    // The pass-1 analysis of one file: a fresh sorted file filled by the step of its kind.
    // Runs the steps through the watch; the step still running when it returns is left for the
    // caller to close (`Pass1Watch::endItem`). Never fails. The file is read only through a
    // descriptor opened while it was still the file the scan saw (`device`, `inode`), so nothing
    // of another file put in its place is ever read; a source replaced before or during its
    // analysis gets its `fallback`.
    Analysis analyze(const MediaItem& item, const SortOptions& options, Pass1Watch& watch) const;
    // The name-only result of a file: the kind's default category and the base name's words.
    static SortedFile fallback(const MediaItem& item);
    // The file every analysis starts from: theme Other, no words, no label, pending.
    static SortedFile freshFile(const MediaItem& item);

    // Analyses one file on a thread of its own, raced against a watchdog that looks at the
    // file's running step four times a second; a step running longer than `stallLimit` is
    // switched off for the rest of the sort (`onStall` is told, once per step) and the file is
    // answered at once with its fallback. `onResult` gets the file's answer exactly once, on
    // the watchdog's thread, after every `onStall` call made for this file. Returns at once.
    // Throws std::system_error when a thread cannot be started; `onResult` is then called only
    // when the analysis was already under way (with the fallback).
    void startWatched(const MediaItem& item, std::shared_ptr<const SortOptions> options,
                      std::shared_ptr<Watchdog> watchdog, StallSink onStall,
                      std::function<void(Analysis)> onResult);
    // The same, waiting for the answer.
    Analysis watched(const MediaItem& item, std::shared_ptr<const SortOptions> options,
                     std::shared_ptr<Watchdog> watchdog, StallSink onStall);

    // The analysers the photo and video steps call: the engine's CLIP matcher and built-in
    // classifier.
    const StepAnalysers& stepAnalysers() const { return m_stepAnalysers; }

    // Tests: replaces the analysis of every file (an empty function restores `analyze`), or the
    // analysers of the photo and video steps. Set them before a sort starts.
    void setAnalyzer(Analyzer analyzer) { m_analyzer = std::move(analyzer); }
    void setStepAnalysers(StepAnalysers analysers) { m_stepAnalysers = std::move(analysers); }

    SortEngine(SortMode mode, std::shared_ptr<const ClipMatcher> clip,
               std::shared_ptr<const SpeechTranscriber> speech,
               std::vector<std::shared_ptr<const Describer>> describers);

private:
    // `analyze` of a file known to be the scanned one, its bytes read at `contents`.
    Analysis analyzeContents(const MediaItem& item, const std::filesystem::path& contents,
                             const SortOptions& options, Pass1Watch& watch) const;
    // `analyze` or the test's analyzer, with any escaping exception turned into the fallback.
    Analysis analyzeSafely(const MediaItem& item, const SortOptions& options,
                           Pass1Watch& watch) const;

    // Pass 1 over the work order; returns the pending files in arrival order.
    std::vector<Pending> runPass1(const std::vector<MediaItem>& items,
                                  const std::vector<std::size_t>& order,
                                  const std::shared_ptr<const SortOptions>& options,
                                  const std::shared_ptr<Watchdog>& watchdog,
                                  const EventSink& onEvent, std::stop_token stop,
                                  Pass1Watch::TimePoint start);

    const SortMode m_mode;
    const std::shared_ptr<const ClipMatcher> m_clip;
    const std::shared_ptr<const SpeechTranscriber> m_speech;
    const std::vector<std::shared_ptr<const Describer>> m_describers;
    StepAnalysers m_stepAnalysers;
    Analyzer m_analyzer;
    mutable std::mutex m_watchLock; // guards m_watch
    std::shared_ptr<Pass1Watch> m_watch;
};

} // namespace quorrel
