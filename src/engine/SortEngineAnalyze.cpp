// Pass-1 analysis of one file: dispatch by kind, and the name-only result.

#include "catalogue/FileGroup.h"
#include "catalogue/Slug.h"
#include "engine/AudioStep.h"
#include "engine/DocumentStep.h"
#include "engine/PhotoStep.h"
#include "engine/SortEngine.h"
#include "engine/VideoStep.h"

#include <string>
#include <utility>

namespace quorrel {
namespace {

constexpr int thumbnailSide = 256;

const std::string decodeStep = "decode";
const std::string audioStep = "audio";
const std::string documentStep = "document";

std::shared_ptr<const RgbaImage> shared(std::optional<RgbaImage> image) {
    if (!image)
        return nullptr;
    return std::make_shared<const RgbaImage>(std::move(*image));
}

// A one-step analysis: the name-only result once the step is off, else the step, watched.
void runStep(Pass1Watch& watch, const MediaItem& item, SortedFile& file, const std::string& step,
             void (*analysis)(SortedFile&)) {
    if (watch.isOff(step)) {
        file = SortEngine::fallback(item);
        return;
    }
    watch.beginStep(item.id, step);
    analysis(file);
}

} // namespace

SortedFile SortEngine::freshFile(const MediaItem& item) {
    SortedFile file(item.id, item.url, item.inode, item.kind, item.date,
                    Category::theme(Theme::other), {}, std::nullopt, std::nullopt,
                    item.duplicateOf);
    file.device = item.device;
    file.folder = item.fingerprint.starts_with(bundleFingerprintPrefix);
    return file;
}

SortedFile SortEngine::fallback(const MediaItem& item) {
    SortedFile file = freshFile(item);
    if (item.duplicateOf) {
        file.category = Category::duplicates();
    } else {
        switch (item.kind) {
        case MediaKind::photo:
            file.category =
                item.isScreenshot ? Category::screenshots() : Category::theme(Theme::other);
            break;
        case MediaKind::video:
            file.category = Category::video(VideoType::broll);
            break;
        case MediaKind::audio:
            file.category = Category::sounds();
            break;
        case MediaKind::document:
            file.category = Category::files(fileGroupOf(item.url));
            break;
        }
    }
    file.words = Slug::words(item.url.stem().string());
    Label label;
    label.category = file.category.folderName();
    label.words = file.words;
    label.source = Label::Source::rule;
    file.label = std::move(label);
    return file;
}

SortEngine::Analysis SortEngine::analyze(const MediaItem& item, const SortOptions& options,
                                         Pass1Watch& watch) const {
    Analysis result{Pending{freshFile(item), std::nullopt}, nullptr};
    SortedFile& file = result.pending.file;

    if (item.duplicateOf) {
        // No model looks at a duplicate. A photo's thumbnail is still a decode like any other,
        // watched as one and skipped once decoding is off.
        file.category = Category::duplicates();
        if (item.kind == MediaKind::photo && !watch.isOff(decodeStep)) {
            watch.beginStep(item.id, decodeStep);
            result.thumbnail = shared(m_stepAnalysers.thumbnail(item.url, thumbnailSide));
        }
        return result;
    }

    switch (item.kind) {
    case MediaKind::photo:
        result.thumbnail =
            shared(analyzePhoto(file, item, options.customFolders, watch, m_stepAnalysers));
        break;
    case MediaKind::video:
        result.thumbnail =
            shared(analyzeVideo(result.pending, options.customFolders, watch, m_stepAnalysers));
        break;
    case MediaKind::audio:
        runStep(watch, item, file, audioStep, analyzeAudio);
        break;
    case MediaKind::document:
        runStep(watch, item, file, documentStep, analyzeDocument);
        break;
    }
    return result;
}

} // namespace quorrel
