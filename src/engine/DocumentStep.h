#pragma once

#include "organizer/SortedFile.h"

#include <filesystem>

namespace quorrel {

// The pass-1 step "document": a file of kind document goes to the file group of its lower-cased
// extension (Other files when the extension is unknown) and is named with the document reader's
// words. The dispatcher begins the watched step and calls this. Fills `file.category`,
// `file.words` and `file.label` (source rule); leaves `hints` and `date` alone. The document is
// read at `contents` (the file, or a descriptor held open for it). Never fails; synchronous;
// files may be analysed concurrently.
void analyzeDocument(SortedFile& file, const std::filesystem::path& contents);

} // namespace quorrel
