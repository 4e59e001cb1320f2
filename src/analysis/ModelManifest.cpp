/*
 * Reads the list of downloadable model components from JSON, selects the ones a given use needs
 * and writes the list back. `decode` parses text and passes it to `fromJson`, which builds every
 * component through `componentFromJson`; that ends in `checkLayout`, so a decoded manifest holds
 * only components whose files lie inside their own folder. One bad component rejects the whole
 * manifest with an exception. `componentsFor` and `startComponents` return copies and leave the
 * manifest unchanged.
 */
#include "analysis/ModelManifest.h"

#include "platform/system/HttpClient.h"

#include <limits>

namespace quorrel {
namespace {

// C file functions end a path at the first NUL, so such a name would reach a different file than
// the one checked.
bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Accepts a single path step: a name that neither climbs, stays in place nor contains a further
// step.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && !holdsNul(name);
}

[[noreturn]] void refuse(const ModelComponent& component, const std::string& problem) {
    throw DecodingError("The model component \"" + component.id + "\" " + problem + ".");
}

ModelFile fileFromJson(const Json::Value& json) {
    ModelFile file;
    file.path = Json::string(Json::require(json, "path"), "path");
    file.url = Json::string(Json::require(json, "url"), "url");
    // Refused while reading, before anything tries to download from it.
    if (!HttpClient::isAbsoluteUrl(file.url))
        throw DecodingError("The value of \"url\" is not a URL.");
    file.sha256 = Json::string(Json::require(json, "sha256"), "sha256");
    file.size = Json::integer(Json::require(json, "size"), "size");
    return file;
}

// Keeps "not given" apart from false, so that `toJson` can leave the key out again. A value that
// is present must still be a boolean.
std::optional<bool> optionalFlag(const Json::Value& json, std::string_view key) {
    if (const Json::Value* value = Json::optional(json, key))
        return Json::boolean(*value, key);
    return std::nullopt;
}

ModelComponent componentFromJson(const Json::Value& json) {
    ModelComponent component;
    component.id = Json::string(Json::require(json, "id"), "id");
    component.title = Json::string(Json::require(json, "title"), "title");
    component.folder = Json::string(Json::require(json, "folder"), "folder");
    component.preciseOnly = Json::boolean(Json::require(json, "preciseOnly"), "preciseOnly");
    component.background = optionalFlag(json, "background");
    component.onDemand = optionalFlag(json, "onDemand");
    for (const Json::Value& file : Json::array(Json::require(json, "files"), "files"))
        component.files.push_back(fileFromJson(file));
    // Has to follow the loop, because it checks the files just read against the folder.
    checkLayout(component);
    return component;
}

} // namespace

// Saturates at the largest value instead of overflowing, which would be undefined for signed
// integers.
std::int64_t ModelComponent::size() const {
    std::int64_t sum = 0;
    for (const ModelFile& file : files)
        if (__builtin_add_overflow(sum, file.size, &sum))
            return std::numeric_limits<std::int64_t>::max();
    return sum;
}

// The identifier's prefix alone decides, so renaming a component can change whether
// `componentsFor` keeps it.
bool ModelComponent::isSpeech() const {
    return std::string_view(id).starts_with("whisper");
}

// Manifest order is kept. A component marked `preciseOnly` is left out in quick mode even if it is
// a speech component and `whisper` is true, as the filters apply one after another.
std::vector<ModelComponent> ModelManifest::componentsFor(SortMode mode, bool whisper) const {
    std::vector<ModelComponent> kept;
    for (const ModelComponent& component : components) {
        if (component.isOnDemand())
            continue;
        if (component.preciseOnly && mode != SortMode::precise)
            continue;
        if (!whisper && component.isSpeech())
            continue;
        kept.push_back(component);
    }
    return kept;
}

std::vector<ModelComponent> ModelManifest::startComponents() const {
    std::vector<ModelComponent> start;
    // The loop runs over the copies `componentsFor` returned, so moving out of them does not touch
    // the manifest. Precise-only, speech and on-demand components are already gone at this point.
    for (ModelComponent& component : componentsFor(SortMode::quick, false))
        if (!component.isBackground())
            start.push_back(std::move(component));
    return start;
}

ModelManifest ModelManifest::fromJson(const Json::Value& json) {
    ModelManifest manifest;
    manifest.version = Json::integer(Json::require(json, "version"), "version");
    for (const Json::Value& component :
         Json::array(Json::require(json, "components"), "components"))
        manifest.components.push_back(componentFromJson(component));
    return manifest;
}

ModelManifest ModelManifest::decode(std::string_view text) {
    return fromJson(Json::parse(text));
}

Json::Ordered ModelManifest::toJson() const {
    Json::Ordered list = Json::Ordered::array();
    for (const ModelComponent& component : components) {
        Json::Ordered files = Json::Ordered::array();
        for (const ModelFile& file : component.files)
            files.push_back(Json::Ordered{{"path", file.path},
                                          {"url", file.url},
                                          {"sha256", file.sha256},
                                          {"size", file.size}});
        Json::Ordered entry{{"id", component.id},
                            {"title", component.title},
                            {"folder", component.folder},
                            {"preciseOnly", component.preciseOnly}};
        // Written only when set, so a flag missing from the input stays missing after a round
        // trip.
        if (component.background)
            entry["background"] = *component.background;
        if (component.onDemand)
            entry["onDemand"] = *component.onDemand;
        entry["files"] = std::move(files);
        list.push_back(std::move(entry));
    }
    return Json::Ordered{{"version", version}, {"components", std::move(list)}};
}

void checkLayout(const ModelComponent& component) {
    // The identifier is checked for characters that would break a file name; the folder below must
    // pass the stricter test for one plain name.
    if (component.id.find('/') != std::string::npos || holdsNul(component.id))
        refuse(component, "has an identifier that cannot name a file");
    if (!isPlainName(component.folder))
        refuse(component, "has a folder \"" + component.folder + "\" that is not one plain name");
    for (const ModelFile& file : component.files) {
        const std::string_view path = file.path;
        // The slash is part of the prefix, so the folder "clip" does not accept "clip2/a.bin".
        bool inside = path.starts_with(component.folder + "/");
        if (inside) {
            std::size_t start = 0;
            for (;;) {
                const std::size_t end = path.find('/', start);
                // For the last step `end` is `npos`, and `substr` cuts the length to what remains.
                const std::string_view part = path.substr(start, end - start);
                // The prefix alone is not enough: "clip/../a.bin" starts correctly but is refused
                // at "..", and "clip//a.bin" and "clip/" at an empty step. "clip/a/b.bin" passes
                // with the steps "clip", "a" and "b.bin".
                if (!isPlainName(part)) {
                    inside = false;
                    break;
                }
                if (end == std::string_view::npos)
                    break;
                start = end + 1;
            }
        }
        if (!inside)
            refuse(component, "lists a file \"" + file.path + "\" outside its folder \"" +
                                  component.folder + "\"");
    }
}

} // namespace quorrel
