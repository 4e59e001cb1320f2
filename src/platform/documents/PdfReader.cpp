#include "platform/documents/PdfReader.h"

#include <memory>
#include <mutex>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

namespace quorrel::PdfReader {

namespace {

void silent(const std::string&, void*) {}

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

} // namespace

std::optional<PdfText> read(const std::filesystem::path& file) {
    std::lock_guard guard(popplerLock());
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(silent, nullptr); });
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    if (!document || document->is_locked())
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
