#include "platform/documents/OleStorage.h"

#include "platform/GlibLog.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-utils.h>

namespace quorrel::OleStorage {

namespace {

constexpr std::size_t maxSummaryBytes = 1 << 20;

struct Unref {
    void operator()(void* object) const {
        if (object)
            g_object_unref(object);
    }
};
template <class T> using Ref = std::unique_ptr<T, Unref>;

Ref<GsfInfile> openStorage(const std::filesystem::path& file) {
    static std::once_flag once;
    std::call_once(once, [] {
        GlibLog::route(); // libgsf warns through GLib
        gsf_init();       // never shut down
    });
    GError* error = nullptr;
    Ref<GsfInput> input(gsf_input_stdio_new(file.c_str(), &error));
    if (error)
        g_error_free(error);
    if (!input)
        return nullptr;
    error = nullptr;
    Ref<GsfInfile> storage(gsf_infile_msole_new(input.get(), &error));
    if (error)
        g_error_free(error);
    return storage;
}

Ref<GsfInput> child(GsfInfile* storage, const std::string& name, std::size_t maxBytes) {
    Ref<GsfInput> stream(gsf_infile_child_by_name(storage, name.c_str()));
    if (!stream || gsf_input_size(stream.get()) < 0 ||
        static_cast<std::size_t>(gsf_input_size(stream.get())) > maxBytes)
        return nullptr;
    return stream;
}

} // namespace

bool looksLikeOle(const std::filesystem::path& file) {
    static constexpr unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    return in.read(head, 8) && std::memcmp(head, signature, 8) == 0;
}

std::optional<std::string> readStream(const std::filesystem::path& file, const std::string& name,
                                      std::size_t maxBytes) {
    if (!looksLikeOle(file))
        return std::nullopt;
    Ref<GsfInfile> storage = openStorage(file);
    if (!storage)
        return std::nullopt;
    Ref<GsfInput> stream = child(storage.get(), name, maxBytes);
    if (!stream)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(gsf_input_size(stream.get())), '\0');
    if (!bytes.empty() &&
        !gsf_input_read(stream.get(), bytes.size(), reinterpret_cast<guint8*>(bytes.data())))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> summaryTitle(const std::filesystem::path& file) {
    if (!looksLikeOle(file))
        return std::nullopt;
    Ref<GsfInfile> storage = openStorage(file);
    if (!storage)
        return std::nullopt;
    Ref<GsfInput> stream = child(storage.get(), "\005SummaryInformation", maxSummaryBytes);
    if (!stream)
        return std::nullopt;
    Ref<GsfDocMetaData> meta(gsf_doc_meta_data_new());
    if (GError* error = gsf_doc_meta_data_read_from_msole(meta.get(), stream.get())) {
        g_error_free(error);
        return std::nullopt;
    }
    GsfDocProp* prop = gsf_doc_meta_data_lookup(meta.get(), GSF_META_NAME_TITLE);
    const GValue* value = prop ? gsf_doc_prop_get_val(prop) : nullptr;
    if (!value || !G_VALUE_HOLDS_STRING(value) || !g_value_get_string(value))
        return std::nullopt;
    std::string title = g_value_get_string(value);
    if (title.empty())
        return std::nullopt;
    return title;
}

} // namespace quorrel::OleStorage
