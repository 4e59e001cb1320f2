#include "catalogue/FileGroup.h"

#include "catalogue/TitledCase.h"

#include "platform/text/TextFold.h"

namespace quorrel {
namespace {

struct FileGroupInfo {
    std::string_view title;
    std::string_view prefix;
    std::string_view extensions; // separated by blanks
};

// Indexed by the case; `other` takes every extension not listed.
constexpr std::array<FileGroupInfo, 9> fileGroupInfo = {{
    {"Documents", "Doc", "pdf doc docx pages rtf rtfd txt md markdown odt tex epub mobi"},
    {"Spreadsheets", "Sheet", "xls xlsx xlsm numbers csv tsv ods"},
    {"Slides", "Slides", "ppt pptx key odp"},
    {"Archives", "Archive", "zip rar 7z tar gz tgz bz2 xz zst"},
    {"Installers", "Installer", "dmg pkg mpkg app iso exe msi apk ipa"},
    {"Code", "Code",
     "swift py js ts tsx jsx json html htm css scss c h cpp hpp m mm java kt go rs rb php sh "
     "zsh sql yaml yml xml toml ipynb dart lua r"},
    {"Fonts", "Font", "ttf otf woff woff2 ttc dfont"},
    {"Design files", "Design",
     "psd fig sketch ai xd indd afdesign afphoto procreate svg eps blend"},
    {"Other files", "File", ""},
}};

const FileGroupInfo& info(FileGroup group) {
    return fileGroupInfo[static_cast<std::size_t>(group)];
}

} // namespace

std::string_view rawValue(FileGroup group) {
    return info(group).title;
}

std::string_view prefix(FileGroup group) {
    return info(group).prefix;
}

std::optional<FileGroup> fileGroupFromRawValue(std::string_view text) {
    return detail::caseTitled(allFileGroups, text);
}

const std::unordered_map<std::string, FileGroup>& fileGroupExtensionTable() {
    // Never destroyed: analysis threads may still read it while the process exits.
    static const auto* table = [] {
        auto* map = new std::unordered_map<std::string, FileGroup>;
        for (FileGroup group : allFileGroups) {
            std::string_view list = info(group).extensions;
            while (!list.empty()) {
                std::size_t blank = list.find(' ');
                std::string_view extension = list.substr(0, blank);
                if (!extension.empty())
                    (*map)[std::string(extension)] = group;
                list =
                    blank == std::string_view::npos ? std::string_view{} : list.substr(blank + 1);
            }
        }
        return map;
    }();
    return *table;
}

FileGroup fileGroupOf(const std::filesystem::path& file) {
    // A folder given with a trailing separator ("Tool.app/") has an empty last component.
    std::filesystem::path name = file.filename();
    if (name.empty())
        name = file.parent_path().filename();
    std::string extension = name.extension().string();
    if (extension.size() <= 1)
        return FileGroup::other;
    const auto& table = fileGroupExtensionTable();
    auto it = table.find(TextFold::lowercased(std::string_view(extension).substr(1)));
    return it == table.end() ? FileGroup::other : it->second;
}

void from_json(const Json::Value& json, FileGroup& group) {
    group = detail::decodeTitled(json, allFileGroups, "file group");
}

} // namespace quorrel
