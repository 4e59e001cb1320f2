#include "platform/documents/OfficeMetadata.h"

#include "platform/documents/OleStorage.h"
#include "platform/documents/ZipReader.h"

#include <cstring>
#include <fstream>

#include <pugixml.hpp>

namespace quorrel::OfficeMetadata {

namespace {

constexpr std::size_t maxMetadataBytes = 1 << 20;

bool looksLikeZip(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    return in.read(head, 4) && std::memcmp(head, "PK\x03\x04", 4) == 0;
}

std::string_view localName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// The Dublin Core title anywhere in a metadata document (cp:coreProperties/dc:title,
// office:document-meta/office:meta/dc:title).
std::optional<std::string> dublinCoreTitle(const std::string& xml) {
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default))
        return std::nullopt;
    const pugi::xml_node found = document.find_node([](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && localName(node.name()) == "title";
    });
    if (!found)
        return std::nullopt;
    std::string title;
    for (const pugi::xml_node& text : found.children())
        if (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata)
            title += text.value();
    if (title.empty())
        return std::nullopt;
    return title;
}

} // namespace

std::optional<std::string> title(const std::filesystem::path& file) {
    if (looksLikeZip(file)) {
        for (const char* name : {"docProps/core.xml", "meta.xml"}) {
            std::optional<ZipReader::Entry> entry =
                ZipReader::readEntry(file, name, maxMetadataBytes);
            if (entry && entry->complete)
                return dublinCoreTitle(entry->bytes);
        }
        return std::nullopt;
    }
    return OleStorage::summaryTitle(file);
}

} // namespace quorrel::OfficeMetadata
