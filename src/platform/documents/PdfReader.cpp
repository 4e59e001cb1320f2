#include "platform/documents/PdfReader.h"

#include "platform/LibraryLog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace quorrel::PdfReader {

namespace {

// poppler's complaints about a damaged file go to the library log, not standard error.
void toLibraryLog(const std::string& message, void*) {
    LibraryLog::write("poppler: " + message);
}

std::optional<std::string> utf8(const poppler::ustring& text) {
    if (text.empty())
        return std::nullopt;
    const poppler::byte_array bytes = text.to_utf8();
    std::string out(bytes.begin(), bytes.end());
    if (out.empty())
        return std::nullopt;
    return out;
}

// poppler's global state (fonts, the error hook) is shared by every document; one document is
// read at a time. Never destroyed: an abandoned analysis thread may still be inside poppler.
std::mutex& popplerLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Opens the document, poppler's messages going to the library log; the caller holds the lock.
std::unique_ptr<poppler::document> open(const std::filesystem::path& file) {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(toLibraryLog, nullptr); });
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    if (!document || document->is_locked())
        return nullptr;
    return document;
}

} // namespace

std::optional<RgbaImage> firstPage(const std::filesystem::path& file, int maxSide) {
    if (maxSide < 1)
        return std::nullopt;
    std::lock_guard guard(popplerLock());
    std::unique_ptr<poppler::document> document = open(file);
    if (!document || document->pages() < 1)
        return std::nullopt;
    std::unique_ptr<poppler::page> page(document->create_page(0));
    if (!page)
        return std::nullopt;
    const poppler::rectf box = page->page_rect(poppler::media_box);
    const double longest = std::max(box.width(), box.height());
    if (!(longest > 0))
        return std::nullopt;
    const double dpi = 72.0 * maxSide / longest;
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xFFFFFFFF);
    poppler::image rendered = renderer.render_page(page.get(), dpi, dpi);
    if (!rendered.is_valid() || rendered.format() != poppler::image::format_argb32)
        return std::nullopt;
    RgbaImage out(rendered.width(), rendered.height());
    const char* data = rendered.const_data();
    for (int y = 0; y < out.height; ++y) {
        // Native-endian 0xAARRGGBB words on opaque white paper.
        const char* in = data + static_cast<std::ptrdiff_t>(y) * rendered.bytes_per_row();
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < out.width; ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, in + 4 * x, 4);
            row[4 * x] = static_cast<std::uint8_t>(word >> 16);
            row[4 * x + 1] = static_cast<std::uint8_t>(word >> 8);
            row[4 * x + 2] = static_cast<std::uint8_t>(word);
            row[4 * x + 3] = 255;
        }
    }
    return out;
}

std::optional<PdfText> read(const std::filesystem::path& file) {
    std::lock_guard guard(popplerLock());
    std::unique_ptr<poppler::document> document = open(file);
    if (!document)
        return std::nullopt;
    PdfText out;
    out.title = utf8(document->get_title());
    if (document->pages() > 0) {
        std::unique_ptr<poppler::page> page(document->create_page(0));
        if (page)
            out.firstPageText =
                utf8(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
    }
    return out;
}

} // namespace quorrel::PdfReader
