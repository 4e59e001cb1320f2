// quorrel-sort: sorts folders from the terminal. For now it scans them and lists what it found.
//
//   quorrel-sort FOLDER... [--all-files|--media-only]
//
// One line per item: id, kind, size, local date, screenshot flag, duplicate-of, path (tab
// separated), then a summary line. Exit status 1 with one line on stderr when a source does
// not exist or nothing was found; 2 for a usage error.

#include "catalogue/MediaScanner.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quorrel;

// Control characters would break the one-line-per-item form; every other byte is kept.
std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: quorrel-sort FOLDER... [--all-files|--media-only]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool allFiles = true;
    std::vector<std::filesystem::path> sources;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--all-files")
            allFiles = true;
        else if (arg == "--media-only")
            allFiles = false;
        else if (arg.starts_with("--"))
            return usage();
        else
            sources.emplace_back(std::string(arg));
    }
    if (sources.empty())
        return usage();
    for (auto& source : sources) {
        std::error_code error;
        if (!std::filesystem::exists(source, error)) {
            std::fprintf(stderr, "quorrel-sort: %s does not exist.\n",
                         printable(source.native()).c_str());
            return 1;
        }
        source = std::filesystem::absolute(source, error);
    }

    ScanResult result = MediaScanner::scan(sources, MediaScanner::maxFiles, allFiles);
    if (result.items.empty()) {
        std::fprintf(stderr, "quorrel-sort: no files to sort were found.\n");
        return 1;
    }
    std::int64_t screenshots = 0, duplicates = 0;
    for (const MediaItem& item : result.items) {
        screenshots += item.isScreenshot;
        duplicates += item.duplicateOf.has_value();
        std::string duplicateOf = item.duplicateOf ? std::to_string(*item.duplicateOf) : "-";
        std::printf("%lld\t%s\t%lld\t%s\t%s\t%s\t%s\n", static_cast<long long>(item.id),
                    std::string(rawValue(item.kind)).c_str(), static_cast<long long>(item.size),
                    Dates::formatLocal(item.date, "yyyy-MM-dd HH:mm:ss").c_str(),
                    item.isScreenshot ? "screenshot" : "-", duplicateOf.c_str(),
                    printable(item.url.native()).c_str());
    }
    std::printf("%zu files · %lld screenshots · %lld duplicates · %lld over the limit of %lld\n",
                result.items.size(), static_cast<long long>(screenshots),
                static_cast<long long>(duplicates), static_cast<long long>(result.skippedOverLimit),
                static_cast<long long>(MediaScanner::maxFiles));
    return 0;
}
