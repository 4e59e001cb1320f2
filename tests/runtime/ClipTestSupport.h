/*
 * Loads the CLIP fixtures and turns them into test inputs and expected values. Reference numbers
 * come from one JSON document shared by its callers, pictures from hex strings, and the package as
 * a copy, which leaves the fixture itself unchanged.
 */
#pragma once

// Shared by the CLIP runtime and matcher tests: the tiny reference checkpoint, its expected
// embeddings, and fresh temporary folders.

#include "runtime/ModelRuntime.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorrel::testing {

inline std::filesystem::path clipFixtures() {
    return std::filesystem::path(QUORREL_FIXTURES_DIR) / "clip";
}

inline nlohmann::json readJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

// Parsed on the first call and never deleted, so the reference stays valid until the process ends.
inline const nlohmann::json& clipExpected() {
    static const nlohmann::json* expected =
        new nlohmann::json(readJsonFile(clipFixtures() / "expected.json"));
    return *expected;
}

// An odd last digit is dropped: "0aff1" gives 10, 255.
inline std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    return out;
}

inline RgbaImage pictureOf(int width, int height, const std::string& hex) {
    RgbaImage picture(width, height);
    picture.pixels = fromHex(hex);
    return picture;
}

using TemporaryFolder = fixtures::TempDir;

// A copy of the tiny package inside `folder`, named "<name>.mlpackage".
inline std::filesystem::path copyTinyPackage(const std::filesystem::path& folder,
                                             const std::string& name = "clip") {
    const auto package = folder / (name + ".mlpackage");
    // Existing files are not overwritten but make this throw, so a second copy in the same folder
    // needs another name.
    std::filesystem::copy(clipFixtures() / "tiny.mlpackage", package,
                          std::filesystem::copy_options::recursive);
    return package;
}

} // namespace quorrel::testing
