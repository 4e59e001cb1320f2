#include "catalogue/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorrel {
namespace {

std::string written(const Json::Value& value) {
    Json::Writer out;
    out.value(value);
    return out.take();
}

// Texts the serializer escapes, replaces or copies: every one must come out of the writer
// exactly as `Json::dump` writes it.
const std::vector<std::string> trickyTexts{
    "",
    "plain text",
    "Trips 2023/2024",
    "say \"cheese\"",
    "C:\\Users\\u",
    "\\\"",
    std::string("a\0b", 3),
    "\x01\x1f",
    "\b\f\n\r\t",
    "\x7f",
    "caf\xc3\xa9",              // é
    "\xe2\x82\xac 5",           // €
    "\xf0\x9f\x98\x80",         // an emoji
    "\xe2\x80\xa8\xe2\x80\xa9", // line and paragraph separators
    "\xef\xbb\xbf",             // a byte-order mark
    "\xc3",                     // cut off at the end
    "\xc3(",                    // a lead byte without its continuation
    "\x80",                     // a lone continuation byte
    "\xc0\xaf",                 // overlong "/"
    "\xc1\xbf",                 // overlong
    "\xe0\x80\xaf",             // overlong, three bytes
    "\xe0\x9f\xbf",             // overlong, three bytes
    "\xed\xa0\x80",             // a surrogate
    "\xed\x9f\xbf",             // the last code point before the surrogates
    "\xf0\x8f\xbf\xbf",         // overlong, four bytes
    "\xf4\x8f\xbf\xbf",         // the last code point
    "\xf4\x90\x80\x80",         // beyond the last code point
    "\xf5\x80\x80\x80",         // a lead byte that never occurs
    "\xff\xfe",                 // neither
    "a\xe2\x82",                // three bytes cut off
    "\"\xff\\\n\xc3\xa9/",      // escapes, a replacement and valid bytes together
    "\xe2\x82\xac\xe2\x82",     // valid, then cut off
};

TEST(JsonWriter, TextsComeOutAsTheSerializerWritesThem) {
    for (const std::string& text : trickyTexts) {
        Json::Writer out;
        out.string(text);
        EXPECT_EQ(out.take(), Json::dump(Json::Value(text))) << ::testing::PrintToString(text);
        // As keys too.
        Json::Value object = Json::Value::object();
        object[text] = 1;
        EXPECT_EQ(written(object), Json::dump(object)) << ::testing::PrintToString(text);
    }
}

TEST(JsonWriter, RandomBytesComeOutAsTheSerializerWritesThem) {
    std::mt19937 random(20240601);
    // Bytes drawn mostly from the ranges where UTF-8 is decided.
    const std::vector<unsigned char> pool{0x00, 0x09, 0x1f, 0x20, '"',  '\\', '/',  'a',
                                          0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0,
                                          0xc1, 0xc2, 0xdf, 0xe0, 0xe1, 0xec, 0xed, 0xee,
                                          0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff};
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1), length(0, 8);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n)
            text += static_cast<char>(pool[pick(random)]);
        Json::Writer out;
        out.string(text);
        ASSERT_EQ(out.take(), Json::dump(Json::Value(text))) << ::testing::PrintToString(text);
    }
}

TEST(JsonWriter, NumbersAndNestingComeOutAsTheSerializerWritesThem) {
    Json::Value value = Json::Value::object();
    value["empty object"] = Json::Value::object();
    value["empty list"] = Json::Value::array();
    value["floats"] = {0.125,
                       1.0,
                       -0.0,
                       1e-5,
                       1e20,
                       123456789.123,
                       0.1,
                       std::numeric_limits<double>::max(),
                       std::numeric_limits<double>::denorm_min()};
    value["integers"] = {std::numeric_limits<std::int64_t>::min(), -1, 0,
                         std::numeric_limits<std::int64_t>::max()};
    value["unsigned"] = std::numeric_limits<std::uint64_t>::max();
    value["nested"] = {{"b", {{"c", Json::Value::array({Json::Value::object(), nullptr})}}},
                       {"a", {true, false, "x"}}};
    value["null"] = nullptr;
    Json::Value deep = {1, "x"};
    for (int depth = 0; depth < 12; ++depth)
        deep = {{"level", deep}, {"list", {depth}}};
    value["deep"] = deep;
    EXPECT_EQ(written(value), Json::dump(value));
    EXPECT_EQ(written(Json::Value::array()), "[]");
    EXPECT_EQ(written(Json::Value("/")), "\"/\"");
}

TEST(JsonWriter, RefusesWhatDumpRefusesAndMisuse) {
    for (const double number : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        Json::Writer out;
        EXPECT_THROW(out.number(number), EncodingError);
        EXPECT_THROW(written(Json::Value::array({1, number})), EncodingError);
        EXPECT_THROW(Json::dump(Json::Value::array({1, number})), EncodingError);
    }
    {
        Json::Writer out;
        out.beginObject();
        out.key("b");
        out.integer(1);
        EXPECT_THROW(out.key("a"), std::logic_error); // out of the sorted order
        EXPECT_THROW(out.key("b"), std::logic_error); // twice
    }
    {
        Json::Writer out;
        out.beginObject();
        EXPECT_THROW(out.integer(1), std::logic_error); // no key
        EXPECT_THROW(out.endArray(), std::logic_error);
        EXPECT_THROW(out.take(), std::logic_error); // still open
    }
}

} // namespace
} // namespace quorrel
