#include "engine/SortOptions.h"

#include "analysis/ModelStore.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <utility>

namespace quorrel {
namespace {

// The length of the blank scalar starting at `at`, or 0 when the scalar there is no blank or
// not valid UTF-8.
std::size_t blankAt(std::string_view text, std::size_t at) {
    int32_t i = static_cast<int32_t>(at);
    UChar32 c;
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    return c >= 0 && u_isblank(c) ? static_cast<std::size_t>(i) - at : 0;
}

// The start of the blank scalar that ends at `end`, or `end` when there is none.
std::size_t blankBefore(std::string_view text, std::size_t end) {
    int32_t i = static_cast<int32_t>(end);
    UChar32 c;
    U8_PREV(text.data(), 0, i, c);
    return c >= 0 && u_isblank(c) ? static_cast<std::size_t>(i) : end;
}

} // namespace

std::string SortOptions::trimBlanks(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = blankAt(text, begin);
        if (length == 0)
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = blankBefore(text, end);
        if (start == end || start < begin)
            break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

SortOptions::SortOptions(std::vector<std::string> names, std::int64_t limit_, bool rename_,
                         bool allFiles_)
    : limit(limit_), concurrency(ModelStore::pass1Concurrency()), rename(rename_),
      allFiles(allFiles_) {
    for (auto& name : names) {
        std::string trimmed = trimBlanks(name);
        if (!trimmed.empty())
            customFolders.push_back(std::move(trimmed));
    }
}

} // namespace quorrel
