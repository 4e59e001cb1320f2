#include "catalogue/Label.h"
#include "catalogue/SortMode.h"
#include "catalogue/VideoHints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorrel {
namespace {

Label roundTrip(const Label& label) {
    return Label::fromJson(Json::parse(Json::dump(label.toJson())));
}
VideoHints roundTrip(const VideoHints& hints) {
    return VideoHints::fromJson(Json::parse(Json::dump(hints.toJson())));
}

TEST(SortMode, TextFormsAndJson) {
    EXPECT_EQ(toString(SortMode::precise), "precise");
    EXPECT_EQ(toString(SortMode::quick), "quick");
    EXPECT_EQ(sortModeFromString("quick"), SortMode::quick);
    EXPECT_EQ(sortModeFromString("precise"), SortMode::precise);
    for (const char* bad : {"Quick", "PRECISE", "", " quick"})
        EXPECT_FALSE(sortModeFromString(bad)) << bad;
    EXPECT_EQ(sortModeFromJson(Json::parse("\"quick\"")), SortMode::quick);
    EXPECT_EQ(toJson(SortMode::precise), Json::Value("precise"));
    EXPECT_THROW(sortModeFromJson(Json::parse("\"Quick\"")), DecodingError);
    EXPECT_THROW(sortModeFromJson(Json::parse("1")), DecodingError);
    EXPECT_EQ(std::hash<SortMode>{}(SortMode::quick), std::hash<std::string_view>{}("quick"));
}

TEST(Label, LineAndSourceTexts) {
    Label label{"Travel", {"beach", "sunset"}, Label::Source::clip, {}, {}};
    EXPECT_EQ(label.line(), "Travel | beach sunset");
    Label empty{"Other", {}, Label::Source::rule, {}, {}};
    EXPECT_EQ(empty.line(), "Other | ");
    EXPECT_EQ(labelSourceFromString("vlmRetry"), Label::Source::vlmRetry);
    EXPECT_FALSE(labelSourceFromString("VLM"));
    EXPECT_EQ(toString(Label::Source::vlm), "vlm");
}

TEST(Label, RoundTripsWithAndWithoutModelReply) {
    Label plain{"Food & cafés", {"coffee"}, Label::Source::rule, {}, {}};
    auto json = plain.toJson();
    EXPECT_FALSE(json.contains("raw"));
    EXPECT_FALSE(json.contains("modelCategory"));
    EXPECT_EQ(roundTrip(plain), plain);

    Label full{"Travel", {"a", "b"}, Label::Source::vlmRetry, "CATEGORY: travel", "travel"};
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_NE(full, plain);
}

TEST(Label, StrictDecoding) {
    const char* bad[] = {
        R"({"category":"x","words":[],"source":"VLM"})",
        R"({"category":"x","words":[],"source":"moved"})",
        R"({"words":[],"source":"rule"})",
        R"({"category":"x","source":"rule"})",
        R"({"category":"x","words":[1],"source":"rule"})",
        R"({"category":"x","words":[],"source":"rule","raw":3})",
        R"(["category"])",
    };
    for (const char* text : bad)
        EXPECT_THROW(Label::fromJson(Json::parse(text)), DecodingError) << text;
    auto ok = Label::fromJson(
        Json::parse(R"({"category":"x","words":[],"source":"clip","raw":null,"extra":{"y":1}})"));
    EXPECT_FALSE(ok.raw);
    EXPECT_EQ(ok.source, Label::Source::clip);
}

TEST(VideoHints, RoundTripsWithAndWithoutLanguage) {
    VideoHints none{true, "", {}, 2, 0.25, "SALE"};
    auto json = none.toJson();
    EXPECT_FALSE(json.contains("language"));
    EXPECT_EQ(roundTrip(none), none);
    VideoHints full{false, "hello there", "en", 0, 0.0, ""};
    EXPECT_EQ(roundTrip(full), full);
}

TEST(VideoHints, StrictDecoding) {
    const char* bad[] = {
        R"({"hasSpeech":true,"transcript":"","framesWithFace":1.5,"largestFace":0,"screenText":""})",
        R"({"hasSpeech":1,"transcript":"","framesWithFace":1,"largestFace":0,"screenText":""})",
        R"({"hasSpeech":true,"transcript":"","framesWithFace":1,"screenText":""})",
        R"({"hasSpeech":true,"transcript":"","framesWithFace":1,"largestFace":null,"screenText":""})",
    };
    for (const char* text : bad)
        EXPECT_THROW(VideoHints::fromJson(Json::parse(text)), DecodingError) << text;
    auto hints = VideoHints::fromJson(Json::parse(
        R"({"hasSpeech":true,"transcript":"","framesWithFace":3,"largestFace":1,"screenText":""})"));
    EXPECT_EQ(hints.framesWithFace, 3);
    EXPECT_DOUBLE_EQ(hints.largestFace, 1.0); // an integer is a valid double
}

TEST(VideoHints, EqualityComparesFaceAsDouble) {
    VideoHints a{false, "", {}, 0, std::nan(""), ""};
    EXPECT_NE(a, a);
    VideoHints b{false, "", {}, 0, 0.5, ""};
    EXPECT_EQ(b, b);
}

// A failed face measurement (NaN, infinity) must never make a record unreadable.
TEST(VideoHints, NonFiniteFaceShareIsWrittenAsZero) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        VideoHints hints{true, "", {}, 1, bad, ""};
        auto back = roundTrip(hints);
        EXPECT_EQ(back.largestFace, 0.0);
        EXPECT_EQ(VideoHints::finiteShare(bad), 0.0);
    }
    EXPECT_EQ(VideoHints::finiteShare(0.4), 0.4);
}

TEST(Json, DumpRefusesNonFiniteNumbers) {
    Json::Value value = Json::Value::object();
    value["nested"] = Json::Value::array({1.0, std::nan("")});
    EXPECT_THROW(Json::dump(value), EncodingError);
    value["nested"] = Json::Value::array({1.0, 2});
    EXPECT_NO_THROW(Json::dump(value));
}

} // namespace
} // namespace quorrel
