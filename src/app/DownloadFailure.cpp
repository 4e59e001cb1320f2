/*
 * Rethrows a stored exception to learn its type and returns the text for it. For a checksum or
 * HTTP failure it looks the failing path up in the manifest and builds a new error of the same
 * kind around the component's title, so the wording still comes from `ModelStoreError`.
 */
#include "app/DownloadFailure.h"

#include "analysis/ModelManifest.h"
#include "analysis/ModelStoreError.h"

namespace quorrel::DownloadFailure {
namespace {

// The title of the component that holds the file at `path`, else the path itself.
std::string componentOf(const std::string& path, const ModelManifest& manifest) {
    for (const auto& component : manifest.components)
        for (const auto& file : component.files)
            if (file.path == path)
                return component.title;
    return path;
}

} // namespace

QString sentence(std::exception_ptr failure, const ModelManifest& manifest) {
    try {
        // `failure` must hold an exception, since rethrowing a null pointer is undefined. The
        // specific type is caught before its general base.
        std::rethrow_exception(failure);
    } catch (const ModelStoreError& error) {
        using Kind = ModelStoreError::Kind;
        if (error.kind() == Kind::checksumMismatch)
            return QString::fromStdString(
                ModelStoreError::checksumMismatch(componentOf(error.subject(), manifest)).what());
        if (error.kind() == Kind::http)
            return QString::fromStdString(
                ModelStoreError::http(error.status(), componentOf(error.subject(), manifest))
                    .what());
        return QString::fromStdString(error.what());
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return "The download failed.";
    }
}

} // namespace quorrel::DownloadFailure
