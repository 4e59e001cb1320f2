#include "catalogue/MediaItem.h"

namespace quorrel {
namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

Json::Ordered MediaItem::toJson() const {
    Json::Ordered json = Json::Ordered::object();
    json["id"] = id;
    json["url"] = Json::fileUrl(url);
    json["kind"] = std::string(rawValue(kind));
    json["size"] = size;
    json["date"] = Json::date(date);
    json["inode"] = inode;
    json["isScreenshot"] = isScreenshot;
    json["fingerprint"] = fingerprint;
    if (duplicateOf)
        json["duplicateOf"] = *duplicateOf;
    return json;
}

MediaItem MediaItem::fromJson(const Json::Value& json) {
    Json::object(json, "media item");
    MediaItem item;
    item.id = Json::integer(Json::require(json, "id"), "id");
    item.url = Json::path(Json::require(json, "url"), "url");
    item.kind = Json::require(json, "kind").get<MediaKind>();
    item.size = Json::integer(Json::require(json, "size"), "size");
    item.date = Json::date(Json::require(json, "date"), "date");
    item.inode = Json::unsignedInteger(Json::require(json, "inode"), "inode");
    item.isScreenshot = Json::boolean(Json::require(json, "isScreenshot"), "isScreenshot");
    item.fingerprint = Json::string(Json::require(json, "fingerprint"), "fingerprint");
    if (const auto* value = Json::optional(json, "duplicateOf"))
        item.duplicateOf = Json::integer(*value, "duplicateOf");
    return item;
}

} // namespace quorrel

std::size_t
std::hash<quorrel::MediaItem>::operator()(const quorrel::MediaItem& item) const noexcept {
    using quorrel::combine;
    std::size_t seed = 0;
    combine(seed, std::hash<std::int64_t>{}(item.id));
    combine(seed, std::hash<std::string>{}(item.url.native()));
    combine(seed, std::hash<std::string_view>{}(quorrel::rawValue(item.kind)));
    combine(seed, std::hash<std::int64_t>{}(item.size));
    combine(seed, std::hash<quorrel::Date::rep>{}(item.date.time_since_epoch().count()));
    combine(seed, std::hash<std::uint64_t>{}(item.inode));
    combine(seed, std::hash<bool>{}(item.isScreenshot));
    combine(seed, std::hash<std::string>{}(item.fingerprint));
    if (item.duplicateOf) {
        combine(seed, 1);
        combine(seed, std::hash<std::int64_t>{}(*item.duplicateOf));
    } else {
        combine(seed, 0);
    }
    return seed;
}
