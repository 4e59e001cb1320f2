#include "organizer/FolderName.h"

#include "organizer/RunRecord.h"

#include <array>

namespace quorrel::Organizer {
namespace {

constexpr std::string_view divisionSlash = "\u2215";

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[i]) != prefix[i])
            return false;
    return true;
}

// Names the organizer writes at the top of an output folder, or begins its own entries with.
bool reserved(std::string_view name) {
    // The record files are named in lower case; temporaries beside them add to their names.
    static constexpr std::array<std::string_view, 3> prefixes = {manifestFile, oldNamesFile,
                                                                 ".quorrel-"};
    if (name.empty() || name == "." || name == "..")
        return true;
    for (auto prefix : prefixes)
        if (startsWithIgnoringCase(name, prefix))
            return true;
    return false;
}

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string folderComponent(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '/')
            out += divisionSlash;
        else if (c == '\0')
            out += '-';
        else
            out += c;
    }
    if (reserved(out))
        out.insert(out.begin(), '_');
    return cutToBytes(out, maxComponentBytes);
}

std::string cutToBytes(std::string_view text, std::size_t max) {
    if (text.size() <= max)
        return std::string(text);
    // Step back over the continuation bytes of the character the cut would split (at most
    // three in UTF-8; a longer run is not UTF-8 and is cut where it stands).
    std::size_t cut = max;
    while (cut > 0 && max - cut < 3 && continuationByte(text[cut]))
        --cut;
    if (continuationByte(text[cut]))
        cut = max;
    return std::string(text.substr(0, cut));
}

std::string folderComponent(const Category& category) {
    return folderComponent(category.folderName());
}

} // namespace quorrel::Organizer
