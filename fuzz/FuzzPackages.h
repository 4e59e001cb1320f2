#pragma once

// Packages built around a fuzzed part, so that mutations reach the XML or stream inside
// instead of breaking the container (the zip and OLE readers have targets of their own).

#include "fuzz/FuzzInput.h"
#include "support/DocumentFixtures.h"

#include <stdexcept>
#include <utility>

#include <glib.h>
#include <zip.h>

namespace quorrel::fuzz {

// libgsf reports every damaged stream on standard error through GLib; in a fuzz run that is
// only noise around the reports that matter.
inline void quietGlib() {
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

// A zip archive whose entries are stored, not deflated: cheap to write for every input.
inline void writeStoredZip(const std::filesystem::path& file,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open failed");
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                  ZIP_CM_STORE, 0) != 0)
            throw std::runtime_error("zip_file_add failed");
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
}

} // namespace quorrel::fuzz
