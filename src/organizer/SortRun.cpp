#include "organizer/SortRun.h"

#include <system_error>

namespace quorrel {

Json::Value SortRun::toJson() const {
    Json::Value json = Json::Value::object();
    json["version"] = version;
    json["createdAt"] = Json::date(createdAt);
    Json::Value sourceList = Json::Value::array();
    for (const auto& source : sources) {
        std::error_code error;
        sourceList.push_back(Json::fileUrl(source, std::filesystem::is_directory(source, error)));
    }
    json["sources"] = std::move(sourceList);
    json["output"] = Json::fileUrl(output, true);
    json["mode"] = quorrel::toJson(mode);
    if (model)
        json["model"] = *model;
    Json::Value fileList = Json::Value::array();
    for (const auto& file : files)
        fileList.push_back(file.toJson());
    json["files"] = std::move(fileList);
    json["notes"] = notes;
    if (keepNames)
        json["keepNames"] = *keepNames;
    return json;
}

void SortRun::writeJson(Json::Writer& out) const {
    // The keys of `toJson` in the sorted order a Value keeps them in.
    out.beginObject();
    out.key("createdAt");
    out.string(Dates::iso8601(createdAt));
    out.key("files");
    out.beginArray();
    for (const auto& file : files)
        file.writeJson(out);
    out.endArray();
    if (keepNames) {
        out.key("keepNames");
        out.boolean(*keepNames);
    }
    out.key("mode");
    out.value(quorrel::toJson(mode));
    if (model) {
        out.key("model");
        out.string(*model);
    }
    out.key("notes");
    out.strings(notes);
    out.key("output");
    out.string(Json::fileUrl(output, true));
    out.key("sources");
    out.beginArray();
    for (const auto& source : sources) {
        std::error_code error;
        out.string(Json::fileUrl(source, std::filesystem::is_directory(source, error)));
    }
    out.endArray();
    out.key("version");
    out.integer(version);
    out.endObject();
}

SortRun SortRun::fromJson(const Json::Value& json) {
    Json::object(json, "run");
    SortRun run;
    run.version = Json::integer(Json::require(json, "version"), "version");
    run.createdAt = Json::date(Json::require(json, "createdAt"), "createdAt");
    for (const auto& source : Json::array(Json::require(json, "sources"), "sources"))
        run.sources.push_back(Json::path(source, "sources"));
    run.output = Json::path(Json::require(json, "output"), "output");
    run.mode = sortModeFromJson(Json::require(json, "mode"), "mode");
    if (const auto* value = Json::optional(json, "model"))
        run.model = Json::string(*value, "model");
    for (const auto& file : Json::array(Json::require(json, "files"), "files"))
        run.files.push_back(SortedFile::fromJson(file));
    run.notes = Json::strings(Json::require(json, "notes"), "notes");
    if (const auto* value = Json::optional(json, "keepNames"))
        run.keepNames = Json::boolean(*value, "keepNames");
    return run;
}

} // namespace quorrel
