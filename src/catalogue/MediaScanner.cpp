#include "catalogue/MediaScanner.h"

#include "catalogue/Packages.h"
#include "platform/files/DirectoryWalk.h"
#include "platform/files/FileInfo.h"
#include "platform/media/ImageMetadata.h"
#include "platform/system/Processors.h"
#include "platform/text/TextCompare.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>

namespace quorrel::MediaScanner {
namespace {

using Set = std::unordered_set<std::string_view>;

// Tables are built once and never destroyed: threads still running at exit may read them.
const Set& makeSet(std::initializer_list<std::string_view> items) {
    return *new Set(items);
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The source as an absolute path without trailing separators. Symbolic links are kept.
std::filesystem::path cleanSource(const std::filesystem::path& source) {
    std::error_code error;
    std::filesystem::path path =
        source.is_absolute() ? source : std::filesystem::absolute(source, error);
    if (error)
        path = source;
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Parses XMP's "yyyy-MM-ddTHH:mm:ss" with optional fractional seconds and zone; without a zone
// the time is local, like an EXIF date.
std::optional<Date> parseXmpDate(std::string_view text) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T')
        return std::nullopt;
    std::string stamp(text.substr(0, 19));
    std::string_view rest = text.substr(19);
    if (!rest.empty() && rest.front() == '.') {
        std::size_t i = 1;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9')
            ++i;
        if (i == 1)
            return std::nullopt;
        rest.remove_prefix(i);
    }
    if (rest.empty()) {
        stamp[4] = ':';
        stamp[7] = ':';
        stamp[10] = ' ';
        return Dates::parseExifLocal(stamp);
    }
    auto utc = Dates::parseIso8601(stamp + "Z");
    if (!utc)
        return std::nullopt;
    if (rest == "Z")
        return utc;
    if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':')
        return std::nullopt;
    auto digit = [&](std::size_t i) {
        return rest[i] >= '0' && rest[i] <= '9';
    };
    if (!digit(1) || !digit(2) || !digit(4) || !digit(5))
        return std::nullopt;
    int minutes =
        ((rest[1] - '0') * 10 + (rest[2] - '0')) * 60 + (rest[4] - '0') * 10 + (rest[5] - '0');
    auto offset = std::chrono::minutes(rest[0] == '+' ? minutes : -minutes);
    return *utc - offset;
}

} // namespace

const Set& videoExtensions() {
    static const Set& set = makeSet(
        {"mov", "mp4", "m4v", "avi", "mkv", "mts", "m2ts", "3gp", "webm", "hevc", "insv", "lrv"});
    return set;
}

const Set& photoExtensions() {
    static const Set& set =
        makeSet({"jpg", "jpeg", "heic", "heif", "png", "tif", "tiff", "webp", "gif", "avif", "dng",
                 "cr2", "cr3", "nef", "arw", "raf", "orf", "rw2"});
    return set;
}

const Set& audioExtensions() {
    static const Set& set =
        makeSet({"mp3", "m4a", "wav", "aac", "aif", "aiff", "flac", "ogg", "opus", "caf"});
    return set;
}

const Set& skippedPackages() {
    static const Set& set =
        makeSet({"app", "photoslibrary", "fcpbundle", "lrlibrary", "imovielibrary", "tvlibrary",
                 "musiclibrary", "lrdata", "aplibrary", "fcpxml", "prproj"});
    return set;
}

const Set& partialExtensions() {
    static const Set& set = makeSet({"crdownload", "part", "download", "partial", "tmp"});
    return set;
}

std::string lowerExtension(const std::filesystem::path& url) {
    const std::string& text = url.native();
    std::size_t slash = text.find_last_of('/');
    std::string_view name =
        std::string_view(text).substr(slash == std::string::npos ? 0 : slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return asciiLower(name.substr(dot + 1));
}

std::optional<MediaKind> kind(const std::filesystem::path& url) {
    std::string ext = lowerExtension(url);
    if (ext.empty())
        return std::nullopt;
    if (videoExtensions().contains(ext))
        return MediaKind::video;
    if (photoExtensions().contains(ext))
        return MediaKind::photo;
    if (audioExtensions().contains(ext))
        return MediaKind::audio;
    return std::nullopt;
}

std::optional<MediaKind> kind(const std::filesystem::path& url, bool allFiles) {
    if (auto k = kind(url))
        return k;
    if (allFiles && !partialExtensions().contains(lowerExtension(url)))
        return MediaKind::document;
    return std::nullopt;
}

Listing list(const std::vector<std::filesystem::path>& rawSources, std::int64_t limit,
             bool allFiles) {
    Listing listing;
    auto take = [&](const std::filesystem::path& url) {
        if (static_cast<std::int64_t>(listing.urls.size()) >= limit)
            ++listing.skippedOverLimit;
        else
            listing.urls.push_back(url);
    };

    for (const auto& raw : rawSources) {
        std::filesystem::path source = cleanSource(raw);
        // A source is examined through a symbolic link, so a link to a folder is walked.
        auto info = FileInfo::of(source, true);
        if (!info || info->type != FileInfo::Type::directory) {
            // FIFOs, sockets and device nodes are never read. A source that cannot be
            // examined is listed when its name qualifies; its item then cannot be built.
            if (info && info->type == FileInfo::Type::other)
                continue;
            if (kind(source, allFiles))
                listing.urls.push_back(source);
            continue;
        }
        walkDirectory(source, [&](const WalkEntry& entry) {
            using Type = WalkEntry::Type;
            switch (entry.type) {
            case Type::directory: {
                std::string ext = lowerExtension(entry.path);
                bool package = isPackageExtension(ext);
                bool skipped = skippedPackages().contains(ext);
                if (allFiles && package && (!skipped || ext == "app"))
                    take(entry.path);
                if (package || skipped || entry.name == "node_modules")
                    return WalkStep::skipDescendants;
                return WalkStep::descend;
            }
            case Type::regular:
            case Type::unknown: // unreadable type: a plain file, whose item may then fail
                if (kind(entry.path, allFiles))
                    take(entry.path);
                return WalkStep::descend;
            case Type::symlink:
            case Type::other: // FIFOs, sockets, device nodes
                return WalkStep::descend;
            }
            return WalkStep::descend;
        });
    }

    // Sort keys are computed once per path; the sort is stable, so equal paths keep their order.
    std::vector<std::string> keys;
    keys.reserve(listing.urls.size());
    for (const auto& url : listing.urls)
        keys.push_back(TextCompare::sortKey(url.native()));
    std::vector<std::size_t> order(listing.urls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::filesystem::path> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(listing.urls[i]));
    listing.urls = std::move(sorted);
    return listing;
}

std::optional<MediaItem> makeItem(std::int64_t id, const std::filesystem::path& url,
                                  bool allFiles) {
    auto itemKind = kind(url, allFiles);
    if (!itemKind)
        return std::nullopt;

    // A final symbolic link (only a source can be one) is followed, so the item describes the
    // file that is read.
    auto info = FileInfo::of(url, true);
    if (!info)
        return std::nullopt;

    MediaItem item;
    item.id = id;
    item.url = url;
    item.duplicateOf = std::nullopt;

    if (info->type == FileInfo::Type::directory) {
        item.kind = MediaKind::document;
        item.size = 0;
        item.inode = info->inode;
        item.device = info->device;
        item.date = info->modified.value_or(std::chrono::system_clock::now());
        item.isScreenshot = false;
        item.fingerprint = std::string(bundleFingerprintPrefix) + url.native();
        return item;
    }
    if (info->type != FileInfo::Type::regular)
        return std::nullopt;

    auto file = RegularFile::open(url);
    if (!file)
        return std::nullopt;
    const FileInfo& attributes = file->info();
    item.kind = *itemKind;
    item.size = attributes.size;
    item.inode = attributes.inode;
    item.device = attributes.device;
    Date date = attributes.created ? *attributes.created
                                   : attributes.modified.value_or(std::chrono::system_clock::now());
    if (attributes.modified && *attributes.modified < date)
        date = *attributes.modified;
    item.date = date;
    item.isScreenshot = false;

    if (item.kind == MediaKind::photo) {
        ImageMeta meta = readImageMeta(*file, lowerExtension(url));
        if (meta.dateTaken)
            item.date = *meta.dateTaken;
        item.isScreenshot =
            isScreenshot(item.fileName(), meta.cameraMake, meta.userComment, meta.pixelSize);
    }

    auto digest = fingerprint(*file, item.size);
    if (!digest)
        return std::nullopt;
    item.fingerprint = std::move(*digest);
    return item;
}

void addItem(std::size_t index, const std::vector<std::filesystem::path>& urls, bool allFiles,
             std::mutex& lock, std::vector<MediaItem>& items) {
    std::optional<MediaItem> item;
    try {
        item = makeItem(static_cast<std::int64_t>(index), urls[index], allFiles);
    } catch (...) {
        // Out of memory or a library fault while building: the position stays empty.
        return;
    }
    if (!item)
        return;
    std::lock_guard guard(lock);
    items.push_back(std::move(*item));
}

ScanResult scan(const std::vector<std::filesystem::path>& sources, std::int64_t limit,
                bool allFiles) {
    ScanResult result;
    if (sources.empty())
        return result;
    Listing listing = list(sources, limit, allFiles);

    std::vector<MediaItem> items;
    items.reserve(listing.urls.size());
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < listing.urls.size(); i = next++)
            addItem(i, listing.urls, allFiles, lock, items);
    };
    const std::size_t threads = scanThreads(Processors::current(), listing.urls.size());
    runOnThreads(threads, worker);

    std::sort(items.begin(), items.end(),
              [](const MediaItem& a, const MediaItem& b) { return a.id < b.id; });
    markDuplicates(items, threads);

    result.items = std::move(items);
    result.skippedOverLimit = listing.skippedOverLimit;
    std::filesystem::path first = cleanSource(sources.front());
    result.root = sources.size() == 1 ? first : first.parent_path();
    return result;
}

std::size_t scanThreads(const Processors& processors, std::size_t files) {
    return std::min(static_cast<std::size_t>(processors.usable()), files);
}

void runOnThreads(std::size_t threads, const std::function<void()>& work) {
    if (threads == 0)
        return;
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    try {
        for (std::size_t t = 1; t < threads; ++t)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: the ones that started (and this one) do the work.
    }
    work();
    for (auto& thread : pool)
        thread.join();
}

ImageMeta readImageMeta(const std::filesystem::path& url) {
    auto file = RegularFile::open(url);
    if (!file)
        return {};
    return readImageMeta(*file, lowerExtension(url));
}

ImageMeta readImageMeta(const RegularFile& file, std::string_view extension) {
    ImageMetadata raw = ImageMetadata::read(file.reopenPath(), extension);
    ImageMeta meta;
    if (raw.pixelSize)
        meta.pixelSize = PixelSize{static_cast<double>(raw.pixelSize->first),
                                   static_cast<double>(raw.pixelSize->second)};
    if (raw.make && !raw.make->empty())
        meta.cameraMake = raw.make;
    meta.userComment = raw.userComment;
    // The capture date; only when it is missing, the TIFF date. A date that does not parse
    // leaves the capture date absent.
    if (raw.dateTimeOriginal)
        meta.dateTaken = raw.dateIsXmp ? parseXmpDate(*raw.dateTimeOriginal)
                                       : Dates::parseExifLocal(*raw.dateTimeOriginal);
    else if (raw.dateTime)
        meta.dateTaken = Dates::parseExifLocal(*raw.dateTime);
    return meta;
}

} // namespace quorrel::MediaScanner
