#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quorrel::RichTextReader {

enum class Format {
    rtf,  // Rich Text Format
    doc,  // Word 97–2003 binary (OLE compound file)
    docx, // Office Open XML word-processing package
    odt,  // OpenDocument text
};

// The plain text at the start of a word-processing document, UTF-8: paragraphs and line breaks
// as "\n", tabs as "\t", field codes, pictures, style tables and other non-text parts left
// out. Reading stops once `maxCharacters` user-perceived characters (grapheme clusters) are
// collected, so the result may be longer by up to one paragraph's worth; the caller cuts it.
// Archive entries and streams are read with caps (the document part at most 16 MiB, an RTF file
// at most 8 MiB), so a zip bomb or a huge file never fills memory. No value when the file is
// not of the format, is encrypted, or cannot be read. Never throws; any thread.
std::optional<std::string> plainText(const std::filesystem::path& file, Format format,
                                     std::size_t maxCharacters);

} // namespace quorrel::RichTextReader
