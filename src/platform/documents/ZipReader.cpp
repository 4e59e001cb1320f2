/*
 * Reads one entry of a zip archive into memory through libzip. readEntry opens the archive, then
 * the entry by name, and decompresses it in chunks until the entry ends or one byte more than the
 * cap has arrived. The two deleters release the libzip handles on every return path.
 */
#include "platform/documents/ZipReader.h"

#include <memory>

#include <zip.h>

namespace quorrel::ZipReader {

namespace {
struct ArchiveClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
} // namespace

std::optional<Entry> readEntry(const std::filesystem::path& archive, const std::string& name,
                               std::size_t maxBytes) {
    int error = 0;
    std::unique_ptr<zip_t, ArchiveClose> zip(zip_open(archive.c_str(), ZIP_RDONLY, &error));
    if (!zip)
        return std::nullopt;
    // Declared after the archive, so the entry handle is closed before the archive it belongs to
    // is discarded.
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen(zip.get(), name.c_str(), 0));
    if (!file)
        return std::nullopt;
    Entry entry;
    // One byte past the cap tells a cut entry from one of exactly the cap's length.
    const std::size_t want = maxBytes + 1;
    std::size_t chunk = 64 * 1024;
    while (entry.bytes.size() < want) {
        const std::size_t start = entry.bytes.size();
        // With a cap of 100000 and full reads, the requests are for 65536 and then 34465 bytes.
        const std::size_t count = std::min(chunk, want - start);
        entry.bytes.resize(start + count);
        const zip_int64_t got = zip_fread(file.get(), entry.bytes.data() + start, count);
        if (got < 0)
            return std::nullopt;
        entry.bytes.resize(start + static_cast<std::size_t>(got));
        if (got == 0)
            break;
    }
    if (entry.bytes.size() > maxBytes) {
        entry.bytes.resize(maxBytes);
        entry.complete = false;
    }
    return entry;
}

} // namespace quorrel::ZipReader
