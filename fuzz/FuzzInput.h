#pragma once

// What every fuzz target shares: the input as text, split into the files of one case, and a
// scratch folder of the process where the files a reader opens are written.

#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel::fuzz {

// Separates the files of one input ("config.json", then "model.safetensors", say). The seed
// writer joins them with it and the dictionaries hold it, so mutations keep the parts apart.
constexpr std::string_view separator = "\n--next-part--\n";

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The first `count` - 1 parts end at a separator; the last part is the rest. Missing parts are
// empty.
inline std::vector<std::string> parts(std::string_view input, std::size_t count) {
    std::vector<std::string> out;
    while (out.size() + 1 < count) {
        const std::size_t at = input.find(separator);
        if (at == std::string_view::npos)
            break;
        out.emplace_back(input.substr(0, at));
        input.remove_prefix(at + separator.size());
    }
    out.emplace_back(input);
    out.resize(count);
    return out;
}

inline std::string join(const std::vector<std::string>& pieces) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        out += (i ? std::string(separator) : std::string()) + pieces[i];
    return out;
}

// One folder per process, removed at exit.
inline const std::filesystem::path& scratch() {
    static const fixtures::TempDir folder;
    return folder.path();
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace quorrel::fuzz
