#include "platform/documents/PdfReader.h"
#include "support/DocumentFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

TEST(PdfPage, FirstPageFitsTheSideOnWhitePaperAndBadFilesGiveNothing) {
    fixtures::TempDir dir;
    const auto pdf = dir.path() / "letter.pdf";
    fixtures::writePdf(pdf, {"HELLO HELLO HELLO", "WORLD WORLD"});
    auto page = PdfReader::firstPage(pdf, 600);
    ASSERT_TRUE(page);
    // A 612 × 792 point page: 600 pixels high.
    EXPECT_EQ(page->height, 600);
    EXPECT_NEAR(page->width, 600.0 * 612 / 792, 1);
    int dark = 0;
    for (int y = 0; y < page->height; ++y)
        for (int x = 0; x < page->width; ++x) {
            const std::uint8_t* p = page->row(y) + 4 * x;
            EXPECT_EQ(p[3], 255);
            dark += p[0] < 128;
        }
    EXPECT_GT(dark, 20); // the text
    EXPECT_LT(dark, page->width * page->height / 10);

    const auto notPdf = dir.path() / "fake.pdf";
    fixtures::writeBytes(notPdf, "not a pdf at all");
    EXPECT_FALSE(PdfReader::firstPage(notPdf, 240));
    EXPECT_FALSE(PdfReader::firstPage(dir.path() / "missing.pdf", 240));
    EXPECT_FALSE(PdfReader::firstPage(pdf, 0));
}

// A page of millions of operators (a stream that inflates to them, say) is read and drawn only
// as far as the page's operator budget: the text drawn before it is found, the text drawn after
// it is not, and the title is read all the same.
TEST(PdfPage, PagesAreReadOnlyAsFarAsTheOperatorBudget) {
    fixtures::TempDir dir;
    const auto pdf = dir.path() / "operators.pdf";
    std::string content = "BT /F1 14 Tf 72 740 Td (Opening words) Tj ET\n";
    // Each line sets the text matrix and shows nothing: two operators.
    for (std::size_t i = 0; i < PdfReader::pageOperatorBudget; ++i)
        content += "BT ET\n";
    content += "BT /F1 14 Tf 72 700 Td (Closing words) Tj ET\n";
    fixtures::writeBytes(pdf, fixtures::pdfPageBytes(content, "A Long Page"));

    const std::optional<PdfReader::PdfText> text = PdfReader::read(pdf);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->title, "A Long Page");
    ASSERT_TRUE(text->firstPageText);
    EXPECT_NE(text->firstPageText->find("Opening words"), std::string::npos);
    EXPECT_EQ(text->firstPageText->find("Closing words"), std::string::npos);
    EXPECT_TRUE(PdfReader::firstPage(pdf, 100));
}

} // namespace
} // namespace quorrel
