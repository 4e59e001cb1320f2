#include "engine/RefiningPass.h"

#include "analysis/AudioSamples.h"
#include "analysis/Categorizer.h"
#include "analysis/Describer.h"
#include "analysis/ImageTools.h"
#include "analysis/SpeechTranscriber.h"
#include "catalogue/Diag.h"
#include "catalogue/LogFormat.h"
#include "catalogue/Slug.h"
#include "engine/Mailbox.h"
#include "organizer/Naming.h"
#include "organizer/Refile.h"
#include "platform/media/ImageData.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

namespace quorrel {

namespace {

std::vector<std::string> firstWords(std::string_view text) {
    std::vector<std::string> words = Slug::words(text);
    if (words.size() > 6)
        words.resize(6);
    return words;
}

// A finished child's answer: its candidate's position and the changed file, if any.
using Answer = std::pair<std::size_t, std::optional<SortedFile>>;

bool isFixedFolder(const Category& category) {
    switch (category.which()) {
    case Category::Case::screenshots:
    case Category::Case::music:
    case Category::Case::sounds:
    case Category::Case::duplicates:
        return true;
    default:
        return false;
    }
}

// The speaking type the rules give when no describer decides.
VideoType ruleType(const VideoHints& hints) {
    if (const auto confident = Categorizer::confidentSpeechType(hints))
        return *confident;
    if (!hints.hasSpeech)
        return VideoType::broll;
    return hints.framesWithFace >= 2 && hints.largestFace >= 0.03 ? VideoType::talkingHead
                                                                  : VideoType::voiceover;
}

} // namespace

RefiningPass::Sources RefiningPass::Sources::real() {
    Sources sources;
    sources.audioSamples = VideoAnalyzer::audioSamples;
    sources.thumbnail = [](const std::filesystem::path& file, int maxSide) {
        return ImageTools::thumbnail(file, maxSide);
    };
    sources.decode = ImageData::decode;
    return sources;
}

RefiningPass::RefiningPass(std::shared_ptr<const SpeechTranscriber> speech, Describers describers,
                           Sources sources)
    : m_speech(std::move(speech)), m_describers(std::move(describers)),
      m_sources(std::move(sources)) {}

bool RefiningPass::needsTranscript(const SortedFile& file) {
    return file.kind == MediaKind::video && !file.duplicateOf && file.hints &&
           file.hints->hasSpeech && file.hints->transcript.empty();
}

bool RefiningPass::isCandidate(const SortedFile& file) const {
    if (m_speech && needsTranscript(file))
        return true;
    if (m_describers.empty() || file.duplicateOf || isFixedFolder(file.category))
        return false;
    if (file.kind == MediaKind::photo)
        return true;
    return file.kind == MediaKind::video &&
           (!file.hints || !Categorizer::confidentSpeechType(*file.hints));
}

std::size_t RefiningPass::window() const {
    return std::max<std::size_t>(1, m_describers.size());
}

std::optional<SortedFile> RefiningPass::keepIfChanged(const SortedFile& file,
                                                      const SortedFile& before) {
    if (file.category != before.category || file.words != before.words)
        return file;
    return std::nullopt;
}

std::vector<SortedFile>
RefiningPass::mergeRefined(std::vector<SortedFile> files,
                           const std::map<std::int64_t, SortedFile>& refined) {
    for (SortedFile& file : files)
        if (const auto it = refined.find(file.id); it != refined.end())
            file = it->second;
    return files;
}

void RefiningPass::logPass2Done(Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Diag::log("pass 2: done in " + LogFormat::fixed(seconds, 1) + " s");
}

std::optional<SortedFile>
RefiningPass::refine(const Pending& pending, const Describer* describer,
                     const std::vector<std::string>& customFolders) const {
    SortedFile file = pending.file;

    if (m_speech && needsTranscript(file)) {
        std::optional<SpeechResult> result;
        try {
            const std::vector<float> samples =
                m_sources.audioSamples(file.original, VideoAnalyzer::speechWindow);
            result = m_speech->transcribe(samples);
        } catch (...) {
            // The file keeps its hints; a describer may still look at it.
        }
        if (result) {
            VideoHints hints = *file.hints;
            hints.hasSpeech = result->hasSpeech;
            hints.transcript = result->text;
            hints.language = result->language;
            if (result->hasSpeech)
                file.words = firstWords(hints.transcript);
            file.hints = hints;
            if (!describer || Categorizer::confidentSpeechType(hints)) {
                const VideoType type = ruleType(hints);
                Label label;
                label.category = std::string(rawValue(type));
                label.words = file.words;
                label.source = Label::Source::rule;
                file.label = std::move(label);
                if (file.category.which() != Category::Case::custom)
                    file.category = Category::video(type);
                return keepIfChanged(file, pending.file);
            }
        }
    }

    if (!describer)
        return keepIfChanged(file, pending.file);
    try {
        if (file.kind == MediaKind::photo) {
            const std::optional<RgbaImage> image = m_sources.thumbnail(file.original, photoSide);
            if (image) {
                Label label = describer->describePhoto(*image, customFolders);
                file.words = label.words;
                if (std::find(customFolders.begin(), customFolders.end(), label.category) !=
                    customFolders.end())
                    file.category = Category::custom(label.category);
                else
                    file.category =
                        Category::theme(themeFromRawValue(label.category).value_or(Theme::other));
                file.label = std::move(label);
            }
        } else if (file.kind == MediaKind::video && pending.triptych) {
            const std::optional<RgbaImage> triptych = m_sources.decode(*pending.triptych);
            if (triptych) {
                Label label =
                    describer->describeVideo(*triptych, file.hints.value_or(VideoHints{}));
                file.words = label.words;
                if (file.category.which() != Category::Case::custom) {
                    VideoType type = VideoType::broll;
                    if (label.category == rawValue(VideoType::talkingHead))
                        type = VideoType::talkingHead;
                    else if (label.category == rawValue(VideoType::voiceover))
                        type = VideoType::voiceover;
                    file.category = Category::video(type);
                }
                file.label = std::move(label);
            }
        }
    } catch (...) {
        // The describer's failure leaves the file as the transcript step left it.
    }
    return keepIfChanged(file, pending.file);
}

void RefiningPass::runPass2(const std::vector<const Pending*>& candidates,
                            const SortOptions& options, const EventSink& onEvent,
                            std::stop_token stop,
                            std::map<std::int64_t, SortedFile>& refined) const {
    const auto total = static_cast<std::int64_t>(candidates.size());
    const std::size_t width = window();
    auto inbox = std::make_shared<Mailbox<Answer>>();
    std::map<std::size_t, std::thread> running; // by candidate position
    std::size_t next = 0;
    std::exception_ptr failure; // once set, the pass only waits for the running children

    auto startNext = [&](std::size_t slot) {
        const Describer* describer = m_describers.empty() ? nullptr : m_describers[slot].get();
        const std::size_t position = next++;
        const Pending* pending = candidates[position];
        try {
            running.emplace(position, std::thread([this, inbox, position, pending, describer,
                                                   &folders = options.customFolders] {
                                std::optional<SortedFile> file;
                                try {
                                    file = refine(*pending, describer, folders);
                                } catch (...) {
                                    file.reset();
                                }
                                inbox->push({position, std::move(file)});
                            }));
        } catch (...) {
            failure = std::current_exception();
        }
    };

    for (std::size_t slot = 0; slot < width && next < candidates.size() && !failure; ++slot)
        startNext(slot);

    std::int64_t done = 0;
    std::size_t rotation = 0;
    while (!running.empty()) {
        auto [position, file] = inbox->pop();
        const auto child = running.find(position);
        child->second.join();
        running.erase(child);
        if (failure)
            continue;
        ++done;
        onEvent(SortEvent{SortEvent::Naming{done, total}});
        if (file) {
            refined.insert_or_assign(file->id, *file);
            onEvent(SortEvent{SortEvent::Refined{std::move(*file)}});
        }
        if (stop.stop_requested()) {
            failure = std::make_exception_ptr(Cancelled());
            continue;
        }
        rotation = (rotation + 1) % width;
        if (next < candidates.size())
            startNext(rotation);
    }
    if (failure)
        std::rethrow_exception(failure);
}

SortRun RefiningPass::run(SortRun sorted, const std::vector<Pending>& pending,
                          const SortOptions& options, const EventSink& onEvent,
                          std::stop_token stop) const {
    std::vector<const Pending*> candidates;
    for (const Pending& entry : pending)
        if (isCandidate(entry.file))
            candidates.push_back(&entry);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Pending* a, const Pending* b) { return a->file.id < b->file.id; });
    if (!options.refine || candidates.empty()) {
        onEvent(SortEvent{SortEvent::Finished{sorted}});
        return sorted;
    }

    const auto total = static_cast<std::int64_t>(candidates.size());
    Diag::log("pass 2: start · " + std::to_string(total) + " files");
    const Clock::time_point start = Clock::now();
    onEvent(SortEvent{SortEvent::Naming{0, total}});
    std::map<std::int64_t, SortedFile> refined;
    try {
        runPass2(candidates, options, onEvent, stop, refined);
        if (!refined.empty()) {
            std::vector<SortedFile> files = mergeRefined(sorted.files, refined);
            Organizer::assignNames(files, !options.rename);
            Organizer::update(sorted, files);
        }
    } catch (...) {
        logPass2Done(start);
        throw;
    }
    logPass2Done(start);
    onEvent(SortEvent{SortEvent::Finished{sorted}});
    return sorted;
}

} // namespace quorrel
