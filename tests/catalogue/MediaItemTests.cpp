#include "catalogue/MediaItem.h"

#include <gtest/gtest.h>

namespace quorrel {
namespace {

MediaItem sample() {
    MediaItem item;
    item.id = 4;
    item.url = "/photos/caf\xe9 1.jpg"; // not UTF-8: the bytes survive
    item.kind = MediaKind::photo;
    item.size = 2048;
    item.date = *Dates::parseIso8601("2024-01-02T03:04:05Z");
    item.inode = 123456789012ULL;
    item.isScreenshot = true;
    item.fingerprint = std::string(40, 'a');
    return item;
}

TEST(MediaKind, TextFormIsExactAndCaseSensitive) {
    for (MediaKind kind :
         {MediaKind::photo, MediaKind::video, MediaKind::audio, MediaKind::document})
        EXPECT_EQ(mediaKindFromRawValue(rawValue(kind)), kind);
    for (const char* text : {"Photo", "image", "", "videos", "document "})
        EXPECT_FALSE(mediaKindFromRawValue(text)) << text;
}

TEST(MediaItem, JsonKeysInFieldOrderAndRoundTrip) {
    MediaItem item = sample();
    Json::Ordered json = item.toJson();
    std::vector<std::string> keys;
    for (const auto& entry : json.items())
        keys.push_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "url", "kind", "size", "date", "inode",
                                              "isScreenshot", "fingerprint"}));
    EXPECT_EQ(json["url"], "file:///photos/caf%E9%201.jpg");
    EXPECT_EQ(json["date"], "2024-01-02T03:04:05Z");

    MediaItem back = MediaItem::fromJson(Json::parse(json.dump()));
    EXPECT_EQ(back, item);
    EXPECT_FALSE(back.duplicateOf);
    EXPECT_FALSE(back.toJson().contains("duplicateOf"));

    item.duplicateOf = 0;
    Json::Ordered withDuplicate = item.toJson();
    EXPECT_EQ(std::prev(withDuplicate.end()).key(), "duplicateOf");
    EXPECT_EQ(MediaItem::fromJson(Json::parse(withDuplicate.dump())).duplicateOf, 0);
}

TEST(MediaItem, DecodingIsStrict) {
    Json::Value good = Json::parse(sample().toJson().dump());
    auto broken = [&](auto change) {
        Json::Value json = good;
        change(json);
        return json;
    };
    const Json::Value cases[] = {
        broken([](Json::Value& j) { j["kind"] = "Photo"; }),
        broken([](Json::Value& j) { j["kind"] = "image"; }),
        broken([](Json::Value& j) { j.erase("fingerprint"); }),
        broken([](Json::Value& j) { j["size"] = 1.5; }),
        broken([](Json::Value& j) { j["inode"] = -1; }),
        broken([](Json::Value& j) { j["url"] = "/photos/a.jpg"; }),
        broken([](Json::Value& j) { j["date"] = "yesterday"; }),
        broken([](Json::Value& j) { j["isScreenshot"] = 1; }),
        broken([](Json::Value& j) { j["duplicateOf"] = "3"; }),
    };
    for (const auto& json : cases)
        EXPECT_THROW(MediaItem::fromJson(json), DecodingError) << json.dump();
}

TEST(MediaItem, AbsentAndZeroDuplicateDiffer) {
    MediaItem a = sample(), b = sample();
    b.duplicateOf = 0;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<MediaItem>{}(a), std::hash<MediaItem>{}(b));
    b.duplicateOf.reset();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<MediaItem>{}(a), std::hash<MediaItem>{}(b));
    EXPECT_EQ(a.fileName(), "caf\xe9 1.jpg");
}

} // namespace
} // namespace quorrel
