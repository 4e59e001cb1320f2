#include "engine/DocumentStep.h"

#include "analysis/DocumentReader.h"
#include "catalogue/FileGroup.h"

namespace quorrel {

void analyzeDocument(SortedFile& file, const std::filesystem::path& contents) {
    const FileGroup group = fileGroupOf(file.original);
    std::vector<std::string> words = DocumentReader::words(file.original, contents, group);

    Label label;
    label.category = std::string(rawValue(group));
    label.words = words;
    label.source = Label::Source::rule;
    file.category = Category::files(group);
    file.words = std::move(words);
    file.label = std::move(label);
}

} // namespace quorrel
