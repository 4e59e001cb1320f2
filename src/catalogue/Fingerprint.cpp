#include "catalogue/MediaScanner.h"

#include "platform/files/FileInfo.h"
#include "platform/system/Digest.h"
#include "platform/text/Regex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace quorrel::MediaScanner {
namespace {

constexpr std::int64_t mebibyte = 1048576;

// One read buffer per thread, reused for every file the thread hashes.
char* readBuffer() {
    thread_local std::unique_ptr<char[]> buffer(new char[mebibyte]);
    return buffer.get();
}

const Regex& copySuffix() {
    static const Regex* pattern = new Regex("( \\(\\d+\\)| copy( \\d+)?| - copie( \\d+)?| kopie)$",
                                            Regex::Options{.caseInsensitive = true});
    return *pattern;
}

} // namespace

std::optional<std::string> fingerprint(const std::filesystem::path& url, std::int64_t size) {
    auto file = RegularFile::open(url);
    if (!file)
        return std::nullopt;
    return fingerprint(*file, size);
}

std::optional<std::string> fingerprint(const RegularFile& file, std::int64_t size) {
    try {
        char* buffer = readBuffer();
        Sha1 digest;
        digest.update(std::to_string(size));
        auto head = file.readAt(buffer, mebibyte, 0);
        if (!head)
            return std::nullopt;
        digest.update(buffer, *head);
        if (size > mebibyte) {
            std::int64_t offset = size <= 2 * mebibyte ? mebibyte : size - mebibyte;
            // At most one mebibyte, and only what `size` says is there: a file that grows
            // meanwhile neither stalls the scan nor changes what is read.
            auto tail = file.readAt(
                buffer, static_cast<std::size_t>(std::min(mebibyte, size - offset)), offset);
            if (!tail)
                return std::nullopt;
            digest.update(buffer, *tail);
        }
        return digest.finishHex();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool hasCopySuffix(const std::filesystem::path& url) {
    std::string name = url.filename().native();
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return copySuffix().search(name);
}

bool sameContent(const MediaItem& a, const MediaItem& b) {
    if (a.size != b.size)
        return false;
    // A package's fingerprint is its path, and a file up to 2 MiB is hashed whole.
    if (a.fingerprint.rfind("bundle:", 0) == 0 || a.size <= 2 * mebibyte)
        return true;
    // The same file listed twice.
    if (a.inode != 0 && a.inode == b.inode && a.device == b.device)
        return true;
    auto first = RegularFile::open(a.url);
    auto second = RegularFile::open(b.url);
    if (!first || !second || first->info().size != a.size || second->info().size != b.size)
        return false;
    try {
        // Only the bytes between the two mebibytes the fingerprint read are left to compare.
        thread_local std::unique_ptr<char[]> other(new char[mebibyte]);
        char* left = readBuffer();
        char* right = other.get();
        const std::int64_t end = a.size - mebibyte;
        for (std::int64_t offset = mebibyte; offset < end; offset += mebibyte) {
            auto count = static_cast<std::size_t>(std::min(mebibyte, end - offset));
            auto gotLeft = first->readAt(left, count, offset);
            auto gotRight = second->readAt(right, count, offset);
            if (!gotLeft || !gotRight || *gotLeft != count || *gotRight != count ||
                std::memcmp(left, right, count) != 0)
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void markDuplicates(std::vector<MediaItem>& items, std::size_t threads) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> groups;
    std::vector<std::vector<std::size_t>> candidates;
    for (std::size_t i = 0; i < items.size(); ++i)
        groups[items[i].fingerprint].push_back(i);
    for (auto& [fingerprint, positions] : groups) {
        if (positions.size() < 2)
            continue;
        std::vector<std::tuple<Date, bool, std::int64_t, std::size_t>> keyed;
        keyed.reserve(positions.size());
        for (std::size_t p : positions)
            keyed.emplace_back(items[p].date, hasCopySuffix(items[p].url), items[p].id, p);
        std::sort(keyed.begin(), keyed.end());
        std::vector<std::size_t> ordered;
        ordered.reserve(keyed.size());
        for (const auto& key : keyed)
            ordered.push_back(std::get<3>(key));
        candidates.push_back(std::move(ordered));
    }

    // Same fingerprint is only a candidate: each member is compared with the originals of the
    // classes found so far, in winner order, so every class's first member is its original.
    auto confirm = [&](const std::vector<std::size_t>& group) {
        std::vector<std::size_t> originals;
        for (std::size_t position : group) {
            auto same = std::find_if(originals.begin(), originals.end(), [&](std::size_t o) {
                return sameContent(items[o], items[position]);
            });
            if (same == originals.end())
                originals.push_back(position);
            else
                items[position].duplicateOf = items[*same].id;
        }
    };
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t g = next++; g < candidates.size(); g = next++)
            confirm(candidates[g]);
    };
    runOnThreads(std::min(threads, candidates.size()), worker);
}

} // namespace quorrel::MediaScanner
