#pragma once

#include "organizer/Naming.h"
#include "organizer/Placement.h"
#include "organizer/SortRun.h"
#include "organizer/TreeHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorrel::testing {

inline Date at(const char* iso) {
    return *Dates::parseIso8601(iso);
}

// A small sort: originals in a source folder, a run whose entries describe them, an output
// folder inside a base folder. The originals' bytes are taken when the first file is added and
// can be compared at any time with `expectOriginalsUntouched`.
class SortFixture {
public:
    explicit SortFixture(
        const std::filesystem::path& sourceBase = std::filesystem::temp_directory_path(),
        const std::filesystem::path& outputBase = std::filesystem::temp_directory_path())
        : m_sources(sourceBase), m_outputs(outputBase) {
        run.createdAt = at("2024-05-01T10:00:00Z");
        run.sources = {m_sources.path()};
        run.output = m_outputs.path() / "2024-05-01 12.00";
        run.mode = SortMode::quick;
    }

    const std::filesystem::path& sources() const { return m_sources.path(); }
    const std::filesystem::path& outputs() const { return m_outputs.path(); }

    // Creates the original (unless it exists) and adds its entry; returns the entry's index.
    std::size_t add(const std::string& relative, const std::string& content, Category category,
                    std::vector<std::string> words = {},
                    const char* date = "2024-05-01T10:00:00Z") {
        const auto path = m_sources.path() / relative;
        if (!testing::exists(path))
            writeText(path, content);
        const auto id = static_cast<std::int64_t>(run.files.size());
        run.files.emplace_back(id, path, lstatOf(path).st_ino, MediaKind::photo, at(date),
                               std::move(category), std::move(words));
        return run.files.size() - 1;
    }

    // Names every entry and writes the output folder; takes the originals' bytes first.
    SortRun& sort(FileOps& fs = FileOps::real(), bool keepNames = false) {
        if (keepNames)
            run.keepNames = true;
        m_before = snapshot(m_sources.path());
        Organizer::assignNames(run.files, keepNames);
        return Organizer::write(run, fs);
    }

    void expectOriginalsUntouched() const {
        EXPECT_EQ(snapshot(m_sources.path()), m_before) << "an original changed";
    }

    std::filesystem::path placed(std::size_t index) const {
        return run.output / run.files.at(index).relativePath;
    }

    SortRun run;

private:
    TempDir m_sources;
    TempDir m_outputs;
    std::map<std::string, std::string> m_before;
};

} // namespace quorrel::testing
