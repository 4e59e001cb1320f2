#pragma once

#include "catalogue/Date.h"
#include "catalogue/MediaItem.h"
#include "catalogue/MediaKind.h"
#include "catalogue/ScanResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorrel {

class RegularFile;
struct Processors;

// Turns the sources of a sort (folders or single files, absolute paths) into media items: walks
// the folders, decides each file's kind from its extension, applies the per-sort limit, sorts
// the files by path the way a file manager lists them, builds one item per file in parallel
// (attributes, dates, photo metadata, the screenshot test, the content fingerprint) and marks
// duplicates. Nothing here fails as a whole or throws: a file that cannot be read yields no
// item. Every function may be called from any thread; the tables are built once on first use
// and never destroyed.
//
// Only regular files and package directories are taken: FIFOs, sockets and device nodes are
// skipped, and files are opened without blocking and checked to be regular before they are
// read, so a scan never hangs. A symbolic link given as a source is measured, dated and hashed
// through its target; symbolic links inside folders are not taken.
namespace MediaScanner {

// The per-sort limit the application passes.
inline constexpr std::int64_t maxFiles = 3000;

// Lower-case extensions without the dot.
const std::unordered_set<std::string_view>& videoExtensions();
const std::unordered_set<std::string_view>& photoExtensions();
const std::unordered_set<std::string_view>& audioExtensions();
// Folders with these extensions are never walked (a package among them, other than "app", is
// not taken either).
const std::unordered_set<std::string_view>& skippedPackages();
// Unfinished downloads: never taken.
const std::unordered_set<std::string_view>& partialExtensions();

// The lower-cased path extension of the last component: "IMG_1.JPG" gives "jpg"; a name that
// starts with its only dot (".profile") has none.
std::string lowerExtension(const std::filesystem::path& url);

// video, photo or audio by extension; no value otherwise.
std::optional<MediaKind> kind(const std::filesystem::path& url);
// As `kind(url)`; with `allFiles` every other extension outside the partial-download set is a
// document.
std::optional<MediaKind> kind(const std::filesystem::path& url, bool allFiles);

struct Listing {
    std::vector<std::filesystem::path> urls; // in path order
    std::int64_t skippedOverLimit = 0;
};

// The files the sources hold, at most `limit` from inside folders (the first ones in walking
// order: entries of a folder in byte order of their names, each folder before its contents),
// then sorted by path. A source that is a file is taken without the limit test.
Listing list(const std::vector<std::filesystem::path>& sources, std::int64_t limit, bool allFiles);

// Lists the sources and builds their items on hardware_concurrency() threads.
ScanResult scan(const std::vector<std::filesystem::path>& sources, std::int64_t limit,
                bool allFiles);

// The item of one listed file, or no value when it cannot be built.
std::optional<MediaItem> makeItem(std::int64_t id, const std::filesystem::path& url, bool allFiles);

// The parallel worker: builds the item of `urls[index]` with id `index` and, when there is
// one, appends it to `items` under `lock`. Building happens outside the lock.
void addItem(std::size_t index, const std::vector<std::filesystem::path>& urls, bool allFiles,
             std::mutex& lock, std::vector<MediaItem>& items);

struct PixelSize {
    double width = 0;
    double height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What a photo's metadata says. An empty camera maker counts as absent.
struct ImageMeta {
    std::optional<Date> dateTaken;
    std::optional<std::string> cameraMake;
    std::optional<std::string> userComment;
    std::optional<PixelSize> pixelSize;
};

// Reads the capture date (EXIF DateTimeOriginal, else TIFF DateTime, in local time), camera
// maker, user comment and pixel size without decoding the picture. All fields are absent when
// nothing can be read.
ImageMeta readImageMeta(const std::filesystem::path& url);
ImageMeta readImageMeta(const RegularFile& file, std::string_view lowerExtension);

// True for a screen capture: a screen-capture name in one of many languages (at the start of
// the name), a user comment that mentions "screenshot", or a PNG without a camera maker whose
// pixel size is a known phone, tablet or display size in either orientation.
bool isScreenshot(std::string_view name, const std::optional<std::string>& cameraMake,
                  const std::optional<std::string>& userComment,
                  const std::optional<PixelSize>& pixelSize);

// 40 lower-case hex digits of SHA-1 over the decimal text of `size`, the first mebibyte and,
// for a file larger than one mebibyte, at most one mebibyte from max(1 MiB, size - 1 MiB): a
// file of up to 2 MiB is hashed whole. No value when the file cannot be opened or read.
std::optional<std::string> fingerprint(const std::filesystem::path& url, std::int64_t size);
std::optional<std::string> fingerprint(const RegularFile& file, std::int64_t size);

// True when the base name (the file name without its extension) ends in a copy suffix such as
// " (2)", " copy", " copy 3", " - copie" or " kopie".
bool hasCopySuffix(const std::filesystem::path& url);

// True when the two items' files hold the same bytes, for items of one fingerprint: a file of up
// to 2 MiB is hashed whole and a package is named by its path, so those are the same already;
// otherwise the bytes between the two mebibytes the fingerprint read are compared. False when
// either file cannot be read or no longer has the size the scan saw.
bool sameContent(const MediaItem& a, const MediaItem& b);

// Groups the items by fingerprint; in every group of two or more the earliest date wins, then
// the name without a copy suffix, then the lower id; every other member whose content is the
// same as the winner's (`sameContent`) gets `duplicateOf` set to the winner's id, and the rest
// of the group is grouped again the same way. Groups are confirmed on up to `threads` threads.
void markDuplicates(std::vector<MediaItem>& items, std::size_t threads = 1);

// Threads a scan of `files` files uses: the processors the process may use (its affinity mask
// cut down to its control group's quota), at most one per file.
std::size_t scanThreads(const Processors& processors, std::size_t files);

// Runs `work` on `threads` threads, this one among them, and returns when all have; fewer when
// no more threads can be started.
void runOnThreads(std::size_t threads, const std::function<void()>& work);

} // namespace MediaScanner
} // namespace quorrel
