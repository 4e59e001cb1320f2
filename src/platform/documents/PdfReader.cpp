#include "platform/documents/PdfReader.h"

#include "platform/LibraryLog.h"
#include "platform/text/UnicodeScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

// poppler's own interface (not its C++ wrapper): only it lets a page's drawing be abandoned.
#include <poppler/Error.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/TextOutputDev.h>
#include <poppler/UTF.h>
#include <poppler/goo/GooString.h>
#include <poppler/splash/SplashBitmap.h>

namespace quorrel::PdfReader {

namespace {

// poppler's complaints about a damaged file go to the library log, not standard error.
void toLibraryLog(ErrorCategory, Goffset, const char* message) {
    LibraryLog::write(std::string("poppler: ") + (message ? message : ""));
}

// poppler's global state (fonts, the error hook) is shared by every document; one document is
// read at a time. Never destroyed: an abandoned analysis thread may still be inside poppler.
std::mutex& popplerLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// Opens the document, poppler's messages going to the library log; the caller holds the lock.
// No document when the file does not open or asks for a password.
std::unique_ptr<PDFDoc> open(const std::filesystem::path& file) {
    // poppler's C++ wrapper, where another part of the process uses it, drops the global
    // parameters when its last document goes: they are made again whenever they are missing.
    if (!globalParams)
        globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(toLibraryLog);
    auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(file.string()));
    if (!document->isOk())
        return nullptr;
    return document;
}

// Stops drawing a page after a number of content operators: a page whose stream inflates to
// millions of operators costs its first ones, not minutes of the one lock every document shares.
// poppler asks once every eleven operators.
class OperatorBudget {
public:
    static bool check(void* data) {
        auto* self = static_cast<OperatorBudget*>(data);
        return ++self->m_checks > pageOperatorBudget / 11;
    }
    void* data() { return this; }

private:
    std::size_t m_checks = 0;
};

// A document text string (PDFDocEncoding or UTF-16 with a byte order mark) as UTF-8.
std::optional<std::string> utf8(const GooString* text) {
    if (!text || text->getLength() == 0)
        return std::nullopt;
    Unicode* ucs4 = nullptr;
    const int length = TextStringToUCS4(text->toStr(), &ucs4);
    std::u32string codePoints;
    for (int i = 0; i < length; ++i)
        codePoints.push_back(static_cast<char32_t>(ucs4[i]));
    gfree(ucs4);
    std::string out = UnicodeScan::encode(codePoints);
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace

std::optional<RgbaImage> firstPage(const std::filesystem::path& file, int maxSide) {
    if (maxSide < 1)
        return std::nullopt;
    std::lock_guard guard(popplerLock());
    std::unique_ptr<PDFDoc> document = open(file);
    if (!document || document->getNumPages() < 1 || !document->getPage(1))
        return std::nullopt;
    const PDFRectangle* box = document->getPage(1)->getMediaBox();
    const double longest = std::max(box->x2 - box->x1, box->y2 - box->y1);
    if (!(longest > 0))
        return std::nullopt;
    const double dpi = 72.0 * maxSide / longest;
    SplashColor paper = {255, 255, 255, 255};
    SplashOutputDev output(splashModeXBGR8, 4, false, paper, true);
    output.setFontAntialias(true);
    output.setVectorAntialias(true);
    output.startDoc(document.get());
    OperatorBudget budget;
    document->displayPageSlice(&output, 1, dpi, dpi, 0, false, true, false, -1, -1, -1, -1,
                               &OperatorBudget::check, budget.data());
    const SplashBitmap* bitmap = output.getBitmap();
    if (!bitmap || bitmap->getWidth() < 1 || bitmap->getHeight() < 1 || !bitmap->getDataPtr())
        return std::nullopt;
    RgbaImage out(bitmap->getWidth(), bitmap->getHeight());
    const auto* data = reinterpret_cast<const char*>(bitmap->getDataPtr());
    for (int y = 0; y < out.height; ++y) {
        // Native-endian 0x..RRGGBB words on opaque white paper.
        const char* in = data + static_cast<std::ptrdiff_t>(y) * bitmap->getRowSize();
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
    std::unique_ptr<PDFDoc> document = open(file);
    if (!document)
        return std::nullopt;
    PdfText out;
    out.title = utf8(document->getDocInfoTitle().get());
    if (document->getNumPages() > 0 && document->getPage(1)) {
        // Reading order, as laid out on the page.
        TextOutputDev text(nullptr, false, 0, false, false);
        OperatorBudget budget;
        document->displayPage(&text, 1, 72, 72, 0, false, true, false, &OperatorBudget::check,
                              budget.data());
        const Page* page = document->getPage(1);
        const PDFRectangle* crop = page->getCropBox();
        const int rotate = page->getRotate();
        std::unique_ptr<GooString> found(
            rotate == 90 || rotate == 270 ? text.getText(crop->y1, crop->x1, crop->y2, crop->x2)
                                          : text.getText(crop->x1, crop->y1, crop->x2, crop->y2));
        if (found && found->getLength() > 0)
            out.firstPageText = found->toStr();
    }
    return out;
}

} // namespace quorrel::PdfReader
