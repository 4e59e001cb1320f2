#include "catalogue/MediaScanner.h"

#include "platform/text/Regex.h"
#include "platform/text/Unicode.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace quorrel::MediaScanner {
namespace {

// Screen-capture names in many languages, anchored at the start of the name.
const Regex& namePattern() {
    static const Regex* pattern =
        new Regex("^(screen ?shot|capture d.{1,3}[\u00e9e]cran|bildschirmfoto|schermata|captura de "
                  "pantalla|captura de ecr[\u00e3a]|sk\u00e4rmavbild|schermafbeelding|zrzut "
                  "ekranu|\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8|\u622a\u5c4f|"
                  "\u5c4f\u5e55\u622a\u56fe|\uc2a4\ud06c\ub9b0\uc0f7|screenshot_)",
                  Regex::Options{.caseInsensitive = true});
    return *pattern;
}

// [shorter side, longer side] of phone, tablet and display screens.
const std::set<std::pair<std::int64_t, std::int64_t>>& screenSizes() {
    static const auto* sizes = new std::set<std::pair<std::int64_t, std::int64_t>>{
        {640, 1136},  {750, 1334},  {1242, 2208}, {1125, 2436}, {828, 1792},  {1242, 2688},
        {1080, 2340}, {1170, 2532}, {1284, 2778}, {1179, 2556}, {1290, 2796}, {1206, 2622},
        {1320, 2868}, {1260, 2736}, {1536, 2048}, {1668, 2224}, {1668, 2388}, {1620, 2160},
        {1640, 2360}, {2048, 2732}, {1488, 2266}, {1800, 2880}, {1964, 3024}, {2234, 3456},
        {1600, 2560}, {1664, 2560}, {1912, 2940}, {900, 1440},  {1440, 2560}, {2880, 5120},
        {1080, 1920}, {1050, 1680}, {1200, 1920},
    };
    return *sizes;
}

bool mentionsScreenshot(std::string_view comment) {
    std::string lower(comment);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower.find("screenshot") != std::string::npos;
}

std::optional<std::int64_t> wholePixels(double value) {
    if (!std::isfinite(value) || value < 0 || value > 1e9)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

} // namespace

bool isScreenshot(std::string_view name, const std::optional<std::string>& cameraMake,
                  const std::optional<std::string>& userComment,
                  const std::optional<PixelSize>& pixelSize) {
    // Names from some file systems arrive decomposed ("e" and a combining accent).
    if (namePattern().search(Unicode::nfc(name)))
        return true;
    if (userComment && mentionsScreenshot(*userComment))
        return true;
    if (cameraMake || !pixelSize)
        return false;
    auto width = wholePixels(pixelSize->width), height = wholePixels(pixelSize->height);
    if (!width || !height)
        return false;
    std::pair<std::int64_t, std::int64_t> pair{std::min(*width, *height),
                                               std::max(*width, *height)};
    if (lowerExtension(std::filesystem::path(std::string(name))) != "png")
        return false;
    return screenSizes().contains(pair);
}

} // namespace quorrel::MediaScanner
