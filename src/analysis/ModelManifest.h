#pragma once

#include "catalogue/Json.h"
#include "catalogue/SortMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// One file of a model component: where it lives under the models root, where it is fetched
// from, and the SHA-256 (64 lower-case hexadecimal digits, compared as exact text) and length
// it must have.
struct ModelFile {
    std::string path; // relative to the models root, "/" between names, inside its folder
    std::string url;  // absolute address fetched with HTTP GET
    std::string sha256;
    std::int64_t size = 0;

    bool operator==(const ModelFile&) const = default;
};

// One downloadable model component. `id` names its verification marker; `folder` is a single
// folder name directly under the models root.
struct ModelComponent {
    std::string id;
    std::string title;
    std::string folder;
    bool preciseOnly = false;
    std::optional<bool> background; // absent counts as false
    std::optional<bool> onDemand;   // absent counts as false
    std::vector<ModelFile> files;

    bool operator==(const ModelComponent&) const = default;

    // The sum of the file sizes; a sum past the 64-bit range stops at its largest value.
    std::int64_t size() const;
    bool isBackground() const { return background.value_or(false); }
    bool isOnDemand() const { return onDemand.value_or(false); }
    // A speech component: the identifier begins with "whisper" (case-sensitive).
    bool isSpeech() const;
};

// The list of model components the system may download, decoded once from the resource
// "models.json" and never written back. A plain value; every list derived from it keeps the
// manifest's order.
struct ModelManifest {
    std::int64_t version = 0;
    std::vector<ModelComponent> components;

    bool operator==(const ModelManifest&) const = default;

    // The components a sort in `mode` uses: never an on-demand one, a precise-only one only in
    // precise mode, and a speech component only when `whisper` is true.
    std::vector<ModelComponent> componentsFor(SortMode mode, bool whisper) const;
    // What the first download fetches: the quick-mode list without speech components, less
    // the background ones.
    std::vector<ModelComponent> startComponents() const;

    // Strict decoding: every key but "background" and "onDemand" is required, with its exact
    // JSON type; "url" must be an absolute URL; unknown keys are ignored. A component whose
    // folder or file paths would leave the models root or its own folder is refused too.
    // Fails with DecodingError.
    static ModelManifest fromJson(const Json::Value& json);
    static ModelManifest decode(std::string_view text);
    Json::Ordered toJson() const;
};

// Fails with DecodingError unless the component's files stay inside its folder: `folder` is one
// plain name (not empty, ".", ".." and without "/"), `id` holds no "/", and every file `path`
// is relative, begins with the folder's name and has no empty, "." or ".." parts. Manifest
// paths come from a data file, so nothing else may decide where a download is written.
void checkLayout(const ModelComponent& component);

} // namespace quorrel
