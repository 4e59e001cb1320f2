#pragma once

#include "platform/Error.h"

#include <cstdint>
#include <string>

namespace quorrel {

// The model store's failures that a user sees. what() is the sentence shown.
class ModelStoreError : public Error {
public:
    enum class Kind { checksumMismatch, http, missing, notCompiled };

    // "The download of <path> was corrupted. Please try again."
    static ModelStoreError checksumMismatch(const std::string& path);
    // "Could not download <path> (HTTP <status>)."
    static ModelStoreError http(std::int64_t status, const std::string& path);
    // "The <what> model is not installed."
    static ModelStoreError missing(const std::string& what);
    // "The <title> model could not be compiled in <folder>." The subject is the folder.
    static ModelStoreError notCompiled(const std::string& title, const std::string& folder);

    Kind kind() const { return m_kind; }
    // The file's manifest path, or what is missing.
    const std::string& subject() const { return m_subject; }
    // The HTTP status of an `http` failure, else 0.
    std::int64_t status() const { return m_status; }
    // An `http` failure keeps its status for the diagnostics.
    Code diagnosticCode() const noexcept override {
        return m_kind == Kind::http ? Code{"http", static_cast<long>(m_status)} : Code{};
    }

private:
    ModelStoreError(Kind kind, std::string subject, std::int64_t status,
                    const std::string& sentence);

    Kind m_kind;
    std::string m_subject;
    std::int64_t m_status;
};

} // namespace quorrel
