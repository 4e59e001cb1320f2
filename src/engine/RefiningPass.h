#pragma once

#include "engine/SortEnginePending.h"
#include "engine/SortEvent.h"
#include "engine/SortOptions.h"
#include "organizer/SortRun.h"
#include "organizer/SortedFile.h"
#include "platform/media/RgbaImage.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace quorrel {

class Describer;
class SpeechTranscriber;

// Pass 2 of a sort: a second look at the files pass 1 sorted by fast rules only. It transcribes
// videos whose sound holds speech but no transcript yet, and asks the vision-language
// describers for labels of photos and of videos whose speaking type the rules left open, one
// candidate per describer at a time. Changed files are reported as `refined` events; at the
// end the placed files are renamed through the organizer and `finished` is sent.
//
// The sort run hands over after `organized`. The pass runs on the sort's thread and refines
// each candidate on a thread of its own; it waits for every one of them before it returns or
// throws. The transcriber and the describers must allow calls from several threads at once.
class RefiningPass {
public:
    using Pending = SortEnginePending;
    using EventSink = std::function<void(SortEvent)>;
    using Describers = std::vector<std::shared_ptr<const Describer>>;
    using Clock = std::chrono::steady_clock;

    // Where a candidate's sound and pictures come from.
    struct Sources {
        // The first seconds of a file's sound track, 16 kHz mono; throws when it cannot be read.
        std::function<std::vector<float>(const std::filesystem::path&, double seconds)>
            audioSamples;
        // A file's picture at most `maxSide` pixels on its longer side.
        std::function<std::optional<RgbaImage>(const std::filesystem::path&, int maxSide)>
            thumbnail;
        // The picture of encoded bytes (a video's frame strip).
        std::function<std::optional<RgbaImage>(std::span<const std::uint8_t>)> decode;

        // The sound-track reader, the thumbnailer and the image decoder of this build.
        static Sources real();
    };

    // Longest side of the photo thumbnail handed to a describer.
    static constexpr int photoSide = 768;

    RefiningPass(std::shared_ptr<const SpeechTranscriber> speech, Describers describers,
                 Sources sources = Sources::real());

    // A video, no duplicate, with hints that say speech but hold no transcript.
    static bool needsTranscript(const SortedFile& file);
    // Whether pass 2 has work for the file with these models.
    bool isCandidate(const SortedFile& file) const;
    // Candidates refined at once: the number of describers, at least 1.
    std::size_t window() const;

    // Sends `finished` with the run and returns it when `options.refine` is off or no pending
    // file is a candidate. Otherwise logs "pass 2: start", sends `naming` (0 of all) and refines
    // every candidate, sending `naming` per finished candidate and `refined` per changed file;
    // then renames the placed files (`Organizer::update`), logs "pass 2: done", sends
    // `finished` with the updated run and returns it. Throws Cancelled when `stop` is requested
    // (checked as each candidate finishes), and the organizer's error when a rename fails;
    // both after the closing line.
    SortRun run(SortRun sorted, const std::vector<Pending>& pending, const SortOptions& options,
                const EventSink& onEvent, std::stop_token stop = {}) const;

    // One candidate refined with the describer (absent allowed): the changed file, or absent
    // when neither its category nor its words changed. Never fails: whatever fails inside
    // leaves the file as it was.
    std::optional<SortedFile> refine(const Pending& pending, const Describer* describer,
                                     const std::vector<std::string>& customFolders) const;

    // The file when its category or words differ from `before`'s; other changes do not count.
    static std::optional<SortedFile> keepIfChanged(const SortedFile& file,
                                                   const SortedFile& before);
    // Every file replaced by its refined entry (same id), in the same order.
    static std::vector<SortedFile> mergeRefined(std::vector<SortedFile> files,
                                                const std::map<std::int64_t, SortedFile>& refined);
    // Logs "pass 2: done in <seconds> s".
    static void logPass2Done(Clock::time_point start);

private:
    // The refining children over the candidates, in the describer rotation; fills `refined`.
    void runPass2(const std::vector<const Pending*>& candidates, const SortOptions& options,
                  const EventSink& onEvent, std::stop_token stop,
                  std::map<std::int64_t, SortedFile>& refined) const;

    std::shared_ptr<const SpeechTranscriber> m_speech;
    Describers m_describers;
    Sources m_sources;
};

} // namespace quorrel
