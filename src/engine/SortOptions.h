#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// How one sort runs. A plain value without equality or coding; the application builds one per
// sort and nothing changes it afterwards.
struct SortOptions {
    // The user's own folder names, trimmed of horizontal white space at both ends (line breaks
    // are kept), empty names dropped, order and duplicates kept.
    std::vector<std::string> customFolders;
    // Most files taken into one sort.
    std::int64_t limit = 0;
    // Files analysed at the same time in pass 1: the hardware profile's window.
    std::int64_t concurrency = 2;
    // The refining pass may run when it has candidates.
    bool refine = true;
    // Placed files get new short names; false keeps their own names.
    bool rename = true;
    // The scanner also takes files that are neither photo, video nor audio, as documents.
    bool allFiles = true;

    SortOptions(std::vector<std::string> customFolders, std::int64_t limit, bool rename,
                bool allFiles);

    // Trims the characters of the horizontal white-space set (the space, the tab and Unicode's
    // other blanks, the no-break space included) from both ends of a UTF-8 text. Line breaks are
    // not blanks and stay.
    static std::string trimBlanks(std::string_view text);
};

} // namespace quorrel
