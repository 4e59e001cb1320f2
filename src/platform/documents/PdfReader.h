#pragma once

#include "platform/media/RgbaImage.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quorrel::PdfReader {

// What the document reader takes from a PDF (poppler).
struct PdfText {
    std::optional<std::string> title;         // the document information's Title, UTF-8
    std::optional<std::string> firstPageText; // page 1's text in reading order, UTF-8
};

// Content operators of page 1 that are carried out, at most, when its text is read or it is
// drawn: a page whose stream inflates to millions of them is read only as far as this.
inline constexpr std::size_t pageOperatorBudget = 1'000'000;

// Opens the PDF and reads its title and the text of its first page only (as far as the page's
// operator budget). No value when the file does not open as a PDF, is encrypted (locked), or is
// damaged beyond poppler's repair. Within a result, a missing or empty title or a page without
// text is absent. Never throws; poppler's own error messages are not printed. Callable from any
// thread (documents are read one at a time inside poppler).
std::optional<PdfText> read(const std::filesystem::path& file);

// Page 1 rendered on white paper (as far as the page's operator budget), fitted so that its
// larger side is `maxSide` pixels (each side at least 1). No value when the file does not open as a
// PDF, is locked, has no page or does not render. Never throws; callable from any thread, like
// `read`.
std::optional<RgbaImage> firstPage(const std::filesystem::path& file, int maxSide);

} // namespace quorrel::PdfReader
