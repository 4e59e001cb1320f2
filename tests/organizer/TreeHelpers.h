#pragma once

#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace quorrel::testing {

using fixtures::TempDir;

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline struct stat lstatOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("lstat failed: " + path.string());
    return st;
}

inline bool exists(const std::filesystem::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Every file below a folder (relative path to bytes; symbolic links as "-> target"), used to
// prove that originals are byte-for-byte the same before and after an operation.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto rel = std::filesystem::relative(it->path(), root).string();
        if (it->is_symlink())
            out[rel] = "-> " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            out[rel] = readText(it->path());
        else if (it->is_directory())
            out[rel + "/"] = "";
    }
    return out;
}

// A temporary folder on /dev/shm, which lies on another device than /tmp here.
inline std::filesystem::path otherDeviceBase() {
    return "/dev/shm";
}

// What a second actor writing into a folder can do between two steps of ours: the folder moves
// aside (to its name + ".moved") and a symbolic link to `target` takes its name. Both must lie in
// temporary folders the test made.
inline void swapForLink(const std::filesystem::path& folder, const std::filesystem::path& target) {
    std::filesystem::path aside = folder;
    aside += ".moved";
    std::filesystem::rename(folder, aside);
    std::filesystem::create_directory_symlink(target, folder);
}

} // namespace quorrel::testing
