#include "catalogue/Date.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

// Dates come from run records and from photos' EXIF: a year the clock cannot hold gives no
// value instead of a wrapped-around moment.
TEST(Dates, YearsOutsideTheClocksRangeGiveNoValue) {
    for (const char* text : {"0001-01-01T00:00:00Z", "1012-05-06T07:08:09Z", "1677-01-01T00:00:00Z",
                             "2263-01-01T00:00:00Z", "9999-12-31T23:59:59Z"})
        EXPECT_FALSE(Dates::parseIso8601(text)) << text;
    for (const char* text : {"0001:01:01 00:00:00", "1500:06:01 12:00:00", "9999:12:31 23:59:59"})
        EXPECT_FALSE(Dates::parseExifLocal(text)) << text;

    for (const char* text : {"1700-01-01T00:00:00Z", "2200-12-31T23:59:59Z"}) {
        const auto date = Dates::parseIso8601(text);
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(Dates::iso8601(*date), text);
    }
    EXPECT_TRUE(Dates::parseExifLocal("1800:06:01 12:00:00"));
}

} // namespace
} // namespace quorrel
