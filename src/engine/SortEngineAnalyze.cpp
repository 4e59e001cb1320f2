// Pass-1 analysis of one file: dispatch by kind, and the name-only result.

#include "catalogue/FileGroup.h"
#include "catalogue/Slug.h"
#include "engine/AudioStep.h"
#include "engine/DocumentStep.h"
#include "engine/PhotoStep.h"
#include "engine/SortEngine.h"
#include "engine/VideoStep.h"
#include "platform/files/FileSystem.h"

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
             const std::filesystem::path& contents,
             void (*analysis)(SortedFile&, const std::filesystem::path&)) {
    if (watch.isOff(step)) {
        file = SortEngine::fallback(item);
        return;
    }
    watch.beginStep(item.id, step);
    analysis(file, contents);
}

// The source held open while it is analysed. It is opened only while it is still the file the
// scan saw (the same device and inode, a final symbolic link followed as the scan followed it),
// and that is checked again on the open descriptor. The analysis reads it only through that
// descriptor (`contents`), so a source replaced since, by a link to another file say, is never
// read, whenever the swap comes; held open, its inode cannot pass to another file meanwhile.
class HeldSource {
public:
    explicit HeldSource(const MediaItem& item)
        : m_identity{item.device, item.inode,
                     item.fingerprint.starts_with(bundleFingerprintPrefix)} {
        FileOps& ops = FileOps::real();
        FileStatus st;
        if (ops.status(item.url, st, true) != 0 || !m_identity.matches(st) ||
            ops.openRead(item.url, m_fd, true) != 0)
            return;
        if (ops.statusOf(m_fd, st) != 0 || !m_identity.matches(st))
            close();
    }
    HeldSource(const HeldSource&) = delete;
    HeldSource& operator=(const HeldSource&) = delete;
    ~HeldSource() { close(); }

    bool isOpen() const { return m_fd >= 0; }
    // A path that opens the descriptor's own file again, for readers that only take a path
    // (nothing reads it without /proc).
    std::filesystem::path contents() const { return "/proc/self/fd/" + std::to_string(m_fd); }

    // Whether the source's path still leads to the file held open: false when it was replaced
    // while it was analysed.
    bool stillAtItsPath(const MediaItem& item) const {
        FileStatus there, held;
        return isOpen() && FileOps::real().status(item.url, there, true) == 0 &&
               FileOps::real().statusOf(m_fd, held) == 0 && there.sameFile(held) &&
               m_identity.matches(there);
    }

private:
    void close() {
        if (m_fd >= 0)
            (void)FileOps::real().close(std::exchange(m_fd, -1));
    }

    SourceIdentity m_identity;
    int m_fd = -1;
};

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
    // Only the file the scan saw is read, through the descriptor held open for it. One replaced
    // before or while it is analysed gets the answer of its name: the output leaves it out.
    const HeldSource source(item);
    if (!source.isOpen())
        return Analysis{Pending{fallback(item), std::nullopt}, nullptr};
    Analysis result = analyzeContents(item, source.contents(), options, watch);
    if (!source.stillAtItsPath(item))
        return Analysis{Pending{fallback(item), std::nullopt}, nullptr};
    return result;
}

SortEngine::Analysis SortEngine::analyzeContents(const MediaItem& item,
                                                 const std::filesystem::path& contents,
                                                 const SortOptions& options,
                                                 Pass1Watch& watch) const {
    Analysis result{Pending{freshFile(item), std::nullopt}, nullptr};
    SortedFile& file = result.pending.file;

    if (item.duplicateOf) {
        // No model looks at a duplicate. A photo's thumbnail is still a decode like any other,
        // watched as one and skipped once decoding is off.
        file.category = Category::duplicates();
        if (item.kind == MediaKind::photo && !watch.isOff(decodeStep)) {
            watch.beginStep(item.id, decodeStep);
            result.thumbnail = shared(m_stepAnalysers.thumbnail(item.url, contents, thumbnailSide));
        }
        return result;
    }

    switch (item.kind) {
    case MediaKind::photo:
        result.thumbnail = shared(
            analyzePhoto(file, item, contents, options.customFolders, watch, m_stepAnalysers));
        break;
    case MediaKind::video:
        result.thumbnail = shared(
            analyzeVideo(result.pending, contents, options.customFolders, watch, m_stepAnalysers));
        break;
    case MediaKind::audio:
        runStep(watch, item, file, audioStep, contents, analyzeAudio);
        break;
    case MediaKind::document:
        runStep(watch, item, file, documentStep, contents, analyzeDocument);
        break;
    }
    return result;
}

} // namespace quorrel
