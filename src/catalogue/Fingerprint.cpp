#include "catalogue/MediaScanner.h"

#include "platform/files/FileInfo.h"
#include "platform/system/Digest.h"
#include "platform/text/Regex.h"

#include <algorithm>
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

void markDuplicates(std::vector<MediaItem>& items) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> groups;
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
        std::int64_t original = std::get<2>(keyed.front());
        for (std::size_t k = 1; k < keyed.size(); ++k)
            items[std::get<3>(keyed[k])].duplicateOf = original;
    }
}

} // namespace quorrel::MediaScanner
