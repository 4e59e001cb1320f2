#pragma once

#include "catalogue/Category.h"
#include "catalogue/Date.h"
#include "organizer/SortedFile.h"
#include "platform/files/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorrel::Organizer {

// The output folder and every file's path inside it. Pure computations over the file list;
// only `outputRoot` looks at the disk, to see which names are taken, and nothing here creates a
// file. Callable from any thread.

// The stamp of an output folder and of the old-names list: "yyyy-MM-dd HH.mm" in the local time
// zone, for example "2024-05-01 14.30".
std::string stamp(Date date);

// An output folder that does not exist yet: base/stamp when a base is given; otherwise
// home/"Quorrel"/stamp, or "Quorrel"/stamp at the top of the first source's volume when that
// source lies on another device than the home folder and the volume's top folder is writable and
// not mounted read-only. A taken stamp becomes stamp + " (2)", " (3)"... Creates nothing.
std::filesystem::path outputRoot(const std::vector<std::filesystem::path>& sources, Date date,
                                 const std::filesystem::path& home,
                                 const std::optional<std::filesystem::path>& base,
                                 FileOps& fs = FileOps::real());

// The first free path among folder, folder + " (2)", folder + " (3)"... where a folder already
// named "x (k)" continues from k + 1.
std::filesystem::path nextFreeFolder(const std::filesystem::path& folder, FileOps& fs);

// Each category to the ascending positions of its files in the list.
std::unordered_map<Category, std::vector<std::size_t>>
groupByCategory(const std::vector<SortedFile>& files);

// Orders positions of one group: by date, then by the original's name (Unicode scalar order,
// canonically equivalent names equal), then by id.
void namingOrder(std::vector<std::size_t>& positions, const std::vector<SortedFile>& files);

// Sets every entry's `relativePath` (folder component, "/", name) and nothing else. Names are
// unique per output folder, compared without letter case, also where two categories share one
// folder (a custom folder named like a built-in one). Never fails.
void assignNames(std::vector<SortedFile>& files, bool keepNames);

// prefix + "_" + number (at least `width` digits) + "_" + slug + "." + lower-cased extension;
// the slug comes from the words (at most 6), else from the fallback (at most 4), else "file".
std::string fileName(std::string_view prefix, std::int64_t number, int width,
                     const std::vector<std::string>& words, std::string_view fallback,
                     std::string_view ext);

// The name itself when its lower-cased form is not used, else name + " 2", " 3"... before the
// extension. `used` holds lower-cased names and is not changed.
std::string uniqueName(std::string_view name, const std::unordered_set<std::string>& used);

// The keep-names branch of `assignNames`.
void keepOriginalNames(std::vector<SortedFile>& files);

// Parts of a file name: the extension is the text after the last "." unless that dot is the
// first character or the last; the stem is the rest.
struct NameParts {
    std::string stem;
    std::string ext; // empty when none
};
NameParts splitName(std::string_view name);

// A file name as valid UTF-8: ill-formed bytes become U+FFFD, so the placed file and the record
// agree. The original keeps its exact bytes.
std::string validName(std::string_view bytes);

// Full lower-casing (ICU root locale), how used names are compared.
std::string lowerName(std::string_view name);

// stem + suffix + "." + ext (no dot when ext is empty) in at most 255 bytes, the most a file
// name may take: the stem is cut at a character boundary before the suffix and the extension
// (an extension too long to leave the stem a byte is cut too), so a long name still places.
std::string fittedName(std::string_view stem, std::string_view suffix, std::string_view ext);

// A name or path as one line of text: control characters (line breaks included), DEL and the
// backslash written as a backslash, "x" and two hex digits; every other byte kept. How names are
// shown in the old-names list and by the terminal command.
std::string printable(std::string_view bytes);

// name + "-" + n (or " " + n with `blank`) before the extension, for the first n = 2, 3...
// whose lower-cased form is not used.
std::string numberedVariant(const NameParts& parts, const std::unordered_set<std::string>& used,
                            bool blank);

} // namespace quorrel::Organizer
