#include "analysis/ModelStoreError.h"

namespace quorrel {

ModelStoreError::ModelStoreError(Kind kind, std::string subject, std::int64_t status,
                                 const std::string& sentence)
    : Error(sentence), m_kind(kind), m_subject(std::move(subject)), m_status(status) {}

ModelStoreError ModelStoreError::checksumMismatch(const std::string& path) {
    return {Kind::checksumMismatch, path, 0,
            "The download of " + path + " was corrupted. Please try again."};
}

ModelStoreError ModelStoreError::http(std::int64_t status, const std::string& path) {
    return {Kind::http, path, status,
            "Could not download " + path + " (HTTP " + std::to_string(status) + ")."};
}

ModelStoreError ModelStoreError::missing(const std::string& what) {
    return {Kind::missing, what, 0, "The " + what + " model is not installed."};
}

ModelStoreError ModelStoreError::notCompiled(const std::string& title, const std::string& folder) {
    return {Kind::notCompiled, folder, 0,
            "The " + title + " model could not be compiled in " + folder + "."};
}

} // namespace quorrel
