// Scan benchmark: files per second and peak memory of a full scan on a warm cache, against a
// plain read-and-SHA-1 loop over the same fingerprint bytes on as many threads.
//
//   bench_scan TREE      (make a tree with tools/gen-scan-tree TREE)

#include "catalogue/MediaScanner.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <openssl/evp.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorrel;
using Clock = std::chrono::steady_clock;
constexpr std::int64_t MiB = 1048576;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The same bytes the fingerprint reads, with nothing else: open, fstat, pread, SHA-1, close.
std::size_t plainHash(const std::filesystem::path& path, std::vector<char>& buffer) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    ::fstat(fd, &st);
    std::int64_t size = st.st_size;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    std::string sizeText = std::to_string(size);
    EVP_DigestUpdate(ctx, sizeText.data(), sizeText.size());
    ssize_t n = ::pread(fd, buffer.data(), MiB, 0);
    std::size_t total = n > 0 ? static_cast<std::size_t>(n) : 0;
    EVP_DigestUpdate(ctx, buffer.data(), total);
    if (size > MiB) {
        std::int64_t offset = size <= 2 * MiB ? MiB : size - MiB;
        n = ::pread(fd, buffer.data(), static_cast<std::size_t>(size - offset), offset);
        if (n > 0) {
            EVP_DigestUpdate(ctx, buffer.data(), static_cast<std::size_t>(n));
            total += static_cast<std::size_t>(n);
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    ::close(fd);
    return total;
}

double plainLoop(const std::vector<std::filesystem::path>& files, unsigned threads,
                 std::size_t& bytes) {
    std::atomic<std::size_t> next{0}, read{0};
    auto start = Clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            std::vector<char> buffer(MiB);
            std::size_t mine = 0;
            for (std::size_t i = next++; i < files.size(); i = next++)
                mine += plainHash(files[i], buffer);
            read += mine;
        });
    for (auto& thread : pool)
        thread.join();
    bytes = read;
    return seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_scan TREE\n");
        return 2;
    }
    std::vector<std::filesystem::path> sources = {std::filesystem::absolute(argv[1])};
    const auto unlimited = std::numeric_limits<std::int64_t>::max();
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());

    // Warm the page cache (and the libraries' one-time set-up) once.
    auto warm = MediaScanner::scan(sources, unlimited, true);

    auto listStart = Clock::now();
    auto listing = MediaScanner::list(sources, unlimited, true);
    double listTime = seconds(listStart);

    // Scan and plain loop alternate; the best of three runs of each counts, since other work on
    // the machine only ever makes a run slower.
    constexpr int runs = 3;
    ScanResult result;
    double scanTime = 1e300, plainTime = 1e300, plainOneTime = 1e300;
    long peak = 0;
    std::size_t bytes = 0;
    std::vector<std::filesystem::path> files;
    std::size_t photos = 0, screenshots = 0, duplicates = 0;
    for (int run = 0; run < runs; ++run) {
        auto scanStart = Clock::now();
        result = MediaScanner::scan(sources, unlimited, true);
        scanTime = std::min(scanTime, seconds(scanStart));
        if (run == 0) {
            peak = peakMegabytes();
            for (const auto& item : result.items) {
                if (item.fingerprint.rfind("bundle:", 0) != 0)
                    files.push_back(item.url);
                photos += item.kind == MediaKind::photo;
                screenshots += item.isScreenshot;
                duplicates += item.duplicateOf.has_value();
            }
        }
        plainTime = std::min(plainTime, plainLoop(files, threads, bytes));
    }
    std::size_t bytesOne = 0;
    plainOneTime = plainLoop(files, 1, bytesOne);

    std::printf("tree: %s\n", argv[1]);
    std::printf("items: %zu (%zu photos, %zu screenshots, %zu duplicates), listed %zu\n",
                result.items.size(), photos, screenshots, duplicates, listing.urls.size());
    std::printf("threads: %u\n", threads);
    std::printf("list (walk + sort): %.3f s\n", listTime);
    std::printf("full scan (best of %d): %.3f s = %.0f files/s, peak RSS %ld MB\n", runs, scanTime,
                result.items.size() / scanTime, peak);
    std::printf("plain read + SHA-1 of the same %.2f GB, %u threads (best of %d): %.3f s\n",
                bytes / 1e9, threads, runs, plainTime);
    std::printf("plain read + SHA-1, 1 thread: %.3f s\n", plainOneTime);
    std::printf("scan / plain (same threads): %.2fx\n", scanTime / plainTime);
    return warm.items.size() == result.items.size() ? 0 : 1;
}
