/*
 * Computes where each file of a sort goes: the output folder first, then a folder-and-name path
 * for every entry. Naming groups the files by category, takes the groups in a fixed order, orders
 * each group and names its files one by one, entering each name in lower case into a set shared by
 * categories that land in one folder. A name is cut to the length limit before it is looked up
 * there, so the name tested is the name given. Folders are only looked at, so a path found free
 * can be taken before it is created.
 */
#include "organizer/Naming.h"

#include "catalogue/Slug.h"
#include "organizer/FolderName.h"
#include "organizer/History.h"
#include "platform/text/TextFold.h"
#include "platform/text/Unicode.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <tuple>

namespace quorrel::Organizer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view stampPattern = "yyyy-MM-dd HH.mm";
constexpr std::string_view defaultFolder = "Quorrel";

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty())
            out += ' ';
        out += word;
    }
    return out;
}

std::string withSuffix(const NameParts& parts, std::string_view separator, std::int64_t n) {
    return fittedName(parts.stem, std::string(separator) + std::to_string(n), parts.ext);
}

// The mount point of the volume holding `path`: the highest folder above it on the same device.
std::optional<fs::path> volumeTop(const fs::path& path, FileOps& ops) {
    FileStatus here;
    if (ops.status(path, here, true) != 0)
        return std::nullopt;
    // Normalised first, because the climb works on the text of the path and a ".." left in it
    // would not lead to the real parent.
    fs::path top = path.lexically_normal();
    while (top.has_relative_path()) {
        fs::path parent = top.parent_path();
        if (parent == top)
            break;
        FileStatus up;
        if (ops.status(parent, up, true) != 0)
            return std::nullopt;
        // The device changes between a mount point and its parent: for "/media/disk/photos" with
        // only "/media" on another device, the climb ends at "/media/disk".
        if (up.device != here.device)
            break;
        top = parent;
    }
    if (!top.has_relative_path())
        return std::nullopt; // the root folder's own volume is the system's, not a volume
    return top;
}

// The names already given in each output folder, keyed by the folder's lower-cased component,
// so categories sharing one folder also share its names.
class UsedNames {
public:
    // The returned set is filled by the caller. Lower-casing the key makes "Photos" and "photos"
    // share one set, so their names stay apart even where a file system treats both as one folder.
    std::unordered_set<std::string>& of(const Category& category) {
        return m_sets[lowerName(folderComponent(category))];
    }

private:
    std::unordered_map<std::string, std::unordered_set<std::string>> m_sets;
};

// Groups in a fixed order (case, then stored key), so the names given where two categories share
// a folder never depend on hash order: the built-in category keeps the plain names.
std::vector<std::pair<Category, std::vector<std::size_t>>>
orderedGroups(const std::vector<SortedFile>& files) {
    auto groups = groupByCategory(files);
    // The positions are moved out of the map; its keys are const, so the categories are copied.
    std::vector<std::pair<Category, std::vector<std::size_t>>> out(
        std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()));
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.first.which() != b.first.which())
            return a.first.which() < b.first.which();
        return a.first.key() < b.first.key();
    });
    return out;
}

std::string relativePath(const Category& category, const std::string& name) {
    return folderComponent(category) + "/" + name;
}

} // namespace

std::string stamp(Date date) {
    return Dates::formatLocal(date, stampPattern);
}

// The answer holds only at the moment of the look. createOutputFolder in Placement therefore calls
// this again when making the folder reports that it exists.
fs::path nextFreeFolder(const fs::path& folder, FileOps& ops) {
    if (!FileSystem::exists(ops, folder))
        return folder;
    std::string stem = folder.filename().string();
    std::int64_t n = 2;
    // "stamp (k)" goes on with k + 1.
    if (stem.size() > 4 && stem.back() == ')') {
        const auto open = stem.rfind(" (");
        if (open != std::string::npos && open + 2 < stem.size() - 1) {
            const std::string digits = stem.substr(open + 2, stem.size() - 1 - open - 2);
            // At most 18 digits always fit a 64-bit integer, so stoll cannot throw. "2024-05-01
            // 14.30 (2)" gives digits "2", n = 3 and the stem "2024-05-01 14.30"; a longer number
            // stays part of the stem and counting starts at 2.
            if (digits.size() <= 18 && std::all_of(digits.begin(), digits.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; })) {
                n = std::stoll(digits) + 1;
                stem.resize(open);
            }
        }
    }
    for (;; ++n) {
        fs::path candidate = folder.parent_path() / (stem + " (" + std::to_string(n) + ")");
        if (!FileSystem::exists(ops, candidate))
            return candidate;
    }
}

fs::path outputRoot(const std::vector<fs::path>& sources, Date date, const fs::path& home,
                    const std::optional<fs::path>& base, FileOps& ops) {
    fs::path root;
    if (base) {
        root = *base;
    } else {
        root = home / defaultFolder;
        // Only the first source decides. If it or the home folder cannot be examined, sameDevice
        // says true and the output stays under home, as it does when the volume's top is not found
        // or not writable.
        if (!sources.empty() && !sameDevice(sources.front(), home, ops)) {
            if (const auto top = volumeTop(sources.front(), ops)) {
                VolumeStatus volume;
                if (ops.volumeStatus(*top, volume) == 0 && volume.writable && !volume.readOnly)
                    root = *top / defaultFolder;
            }
        }
    }
    return nextFreeFolder(root / stamp(date), ops);
}

std::unordered_map<Category, std::vector<std::size_t>>
groupByCategory(const std::vector<SortedFile>& files) {
    std::unordered_map<Category, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < files.size(); ++i)
        groups[files[i].category].push_back(i);
    return groups;
}

void namingOrder(std::vector<std::size_t>& positions, const std::vector<SortedFile>& files) {
    struct Key {
        Date date;
        std::string name; // NFC: byte order of UTF-8 is the order of Unicode scalars
        std::int64_t id;
        std::size_t position;
    };
    // Keys are built once per file, so the sort does not normalise names again at every
    // comparison.
    std::vector<Key> keys;
    keys.reserve(positions.size());
    for (std::size_t position : positions) {
        const SortedFile& file = files[position];
        keys.push_back(
            {file.date, Unicode::nfc(file.original.filename().string()), file.id, position});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.date, a.name, a.id) < std::tie(b.date, b.name, b.id);
    });
    for (std::size_t i = 0; i < keys.size(); ++i)
        positions[i] = keys[i].position;
}

std::string fileName(std::string_view prefix, std::int64_t number, int width,
                     const std::vector<std::string>& words, std::string_view fallback,
                     std::string_view ext) {
    // The words may yield no slug at all, so the original's stem is tried next and "file" ends the
    // chain: prefix "x", number 7, width 2 and extension "JPG" then give "x_07_file.jpg".
    std::string slug = Slug::make(joined(words), 6);
    if (slug.empty())
        slug = Slug::make(fallback, 4);
    if (slug.empty())
        slug = "file";
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*" PRId64, width, number);
    std::string stem(prefix);
    stem += '_';
    stem += digits;
    stem += '_';
    stem += slug;
    // The extension is lower-cased before fitting, since lower-casing can change the length in
    // bytes.
    return fittedName(stem, "", ext.empty() ? std::string() : lowerName(validName(ext)));
}

// The tail is built first and the stem gets what is left: suffix "-2" with "jpg" makes a 6-byte
// tail and leaves 249 bytes for the stem. The suffix itself is never cut.
std::string fittedName(std::string_view stem, std::string_view suffix, std::string_view ext) {
    std::string tail(suffix);
    // Capping the tail at 253 keeps room at 2 or more, so room - 2 cannot wrap around. With no
    // suffix, room is 255, the extension gets up to 253 bytes and, with its dot, leaves one for
    // the stem.
    if (!ext.empty()) {
        // Leave the stem at least one byte.
        const std::size_t room = maxComponentBytes - std::min(maxComponentBytes - 2, tail.size());
        tail += '.';
        tail += cutToBytes(ext, room - 2);
    }
    std::string name =
        cutToBytes(stem, maxComponentBytes - std::min(maxComponentBytes, tail.size()));
    name += tail;
    return name;
}

std::string printable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could compare below
        // 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a name that really contains the text "\x0a" cannot be
        // mistaken for one with a line break.
        if (byte < 0x20 || byte == 0x7f || byte == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string numberedVariant(const NameParts& parts, const std::unordered_set<std::string>& used,
                            bool blank) {
    // Ends because the set is finite and each n gives a different name: fittedName shortens the
    // stem, not the number. Counting starts at 2, the plain name being the first.
    for (std::int64_t n = 2;; ++n) {
        std::string candidate = withSuffix(parts, blank ? " " : "-", n);
        if (!used.contains(lowerName(candidate)))
            return candidate;
    }
}

// The caller must insert the lower-cased result into the set before asking for the next name.
std::string uniqueName(std::string_view name, const std::unordered_set<std::string>& used) {
    const NameParts parts = splitName(name);
    std::string fitted = fittedName(parts.stem, "", parts.ext);
    if (!used.contains(lowerName(fitted)))
        return fitted;
    return numberedVariant(parts, used, true);
}

void assignNames(std::vector<SortedFile>& files, bool keepNames) {
    if (keepNames) {
        keepOriginalNames(files);
        return;
    }
    // Lets a duplicate find the entry it repeats by id, in whatever category that entry is.
    std::unordered_map<std::int64_t, std::size_t> byID;
    for (std::size_t i = 0; i < files.size(); ++i)
        byID[files[i].id] = i;
    UsedNames usedNames;
    for (auto& [category, positions] : orderedGroups(files)) {
        namingOrder(positions, files);
        // The width follows the group's size, so names sort by number: 99 files run from 01 to 99,
        // 100 files from 001 to 100. From 1000 on, numbers simply grow longer.
        const int width = positions.size() >= 100 ? 3 : 2;
        const std::string prefix = category.prefix();
        const bool duplicates = category.which() == Category::Case::duplicates;
        std::unordered_set<std::string>& used = usedNames.of(category);
        std::int64_t k = 0;
        for (std::size_t position : positions) {
            SortedFile& file = files[position];
            ++k;
            const std::vector<std::string>* words = &file.words;
            // A duplicate is named with the words of the file it repeats; if that file is not in
            // the list, it keeps its own.
            if (duplicates && file.duplicateOf) {
                if (const auto it = byID.find(*file.duplicateOf); it != byID.end())
                    words = &files[it->second].words;
            }
            const NameParts original = splitName(validName(file.original.filename().string()));
            std::string name = fileName(prefix, k, width, *words, original.stem, original.ext);
            // Numbers differ within a group, so a clash comes mainly from another category sharing
            // the folder, or from a long name cut before its number.
            if (used.contains(lowerName(name)))
                name = numberedVariant(splitName(name), used, false);
            used.insert(lowerName(name));
            file.relativePath = relativePath(category, name);
        }
    }
}

void keepOriginalNames(std::vector<SortedFile>& files) {
    UsedNames usedNames;
    for (auto& [category, positions] : orderedGroups(files)) {
        // The lowest id keeps the plain name: "IMG.jpg" followed by "img.jpg" in one folder become
        // "IMG.jpg" and "img 2.jpg".
        std::stable_sort(positions.begin(), positions.end(),
                         [&](std::size_t a, std::size_t b) { return files[a].id < files[b].id; });
        std::unordered_set<std::string>& used = usedNames.of(category);
        for (std::size_t position : positions) {
            SortedFile& file = files[position];
            std::string name = uniqueName(validName(file.original.filename().string()), used);
            used.insert(lowerName(name));
            file.relativePath = relativePath(category, name);
        }
    }
}

NameParts splitName(std::string_view name) {
    const auto dot = name.rfind('.');
    // "archive.tar.gz" splits into "archive.tar" and "gz", while ".profile" and "notes." stay
    // whole with no extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

// Two originals with different ill-formed bytes can come out equal here, so this must run before
// names are checked for uniqueness, as both naming branches do.
std::string validName(std::string_view bytes) {
    if (Unicode::isValidUtf8(bytes))
        return std::string(bytes);
    const auto text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Names must go through this same folding both when entered into a used set and when looked up, or
// clashes would be missed.
std::string lowerName(std::string_view name) {
    return TextFold::lowercased(name);
}

} // namespace quorrel::Organizer
