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

} // namespace
} // namespace quorrel
