#include "catalogue/Packages.h"

#include <algorithm>
#include <array>
#include <string>

namespace quorrel {
namespace {

// Lower-case extensions of package directories.
constexpr std::array<std::string_view, 52> packageExtensions = {
    // applications, plug-ins and system bundles
    "app",
    "appex",
    "bundle",
    "component",
    "framework",
    "ibplugin",
    "kext",
    "mdimporter",
    "menu",
    "plugin",
    "prefpane",
    "qlgenerator",
    "saver",
    "service",
    "slidesaver",
    "systemextension",
    "vst",
    "vst3",
    "wdgt",
    "xpc",
    "action",
    "workflow",
    "scptd",
    // installers
    "pkg",
    "mpkg",
    // documents
    "key",
    "numbers",
    "pages",
    "rtfd",
    "oo3",
    "sparsebundle",
    // media libraries and projects
    "aplibrary",
    "band",
    "fcpbundle",
    "fcpxmld",
    "imovielibrary",
    "imovieproject",
    "logicx",
    "lrlibrary",
    "musiclibrary",
    "photolibrary",
    "photoslibrary",
    "tvlibrary",
    // developer projects
    "dsym",
    "playground",
    "xcappdata",
    "xcarchive",
    "xcdatamodeld",
    "xcodeproj",
    "xcplugin",
    "xctest",
    "xcworkspace",
};

} // namespace

bool isPackageExtension(std::string_view extension) {
    if (extension.empty() || extension.size() > 32)
        return false;
    std::string lower(extension);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return std::find(packageExtensions.begin(), packageExtensions.end(), lower) !=
           packageExtensions.end();
}

} // namespace quorrel
