#include "kit/Fonts.h"

#include "platform/files/Resources.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <span>
#include <unordered_map>

// Qt's own dots per inch for turning point sizes into pixels (the primary screen's logical
// resolution, rounded; 96 without a screen).
Q_GUI_EXPORT int qt_defaultDpiY();

namespace quorrel::Fonts {
namespace {

// One shipped instance: its registered family name, weight and optical size (0: none).
struct Instance {
    const char* family;
    int weight;
    double opticalSize;
};

// What each family ships; kept in step with tools/make-fonts.py.
struct Family {
    const char* name;
    std::span<const Instance> instances;
    // The optical-size axis: its range and the value used when the caller leaves it off.
    double opticalMin = 0;
    double opticalMax = 0;
    double opticalDefault = 0;
};

constexpr std::array interTight{Instance{"Inter Tight", 600, 0}, Instance{"Inter Tight", 700, 0}};
constexpr std::array inter{Instance{"Inter", 400, 14}};
constexpr std::array fraunces{
    Instance{"Fraunces 15pt", 500, 15}, Instance{"Fraunces 18pt", 500, 18},
    Instance{"Fraunces 22pt", 500, 22}, Instance{"Fraunces 30pt", 500, 30},
    Instance{"Fraunces 58pt", 500, 58},
};
constexpr std::array caveat{Instance{"Caveat", 700, 0}};
constexpr std::array jetBrainsMono{Instance{"JetBrains Mono", 400, 0},
                                   Instance{"JetBrains Mono", 500, 0}};

const std::array<Family, 5> families = {
    Family{"Inter Tight", interTight},       Family{"Inter", inter, 14, 32, 14},
    Family{"Fraunces", fraunces, 9, 144, 9}, Family{"Caveat", caveat},
    Family{"JetBrains Mono", jetBrainsMono},
};

void appendNumber(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, result.ptr);
    out += text;
    if (std::isfinite(value) && text.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

struct Cache {
    std::mutex mutex; // guards fonts
    std::unordered_map<std::string, QFont> fonts;
};

// Never destroyed: fonts may be asked for until the very end of the process.
Cache& cache() {
    static Cache* instance = new Cache;
    return *instance;
}

QFont makeFont(const QString& family, double size, double weight, bool opticalSize) {
    QFont result;
    if (const std::optional<Face> served = face(family, size, weight, opticalSize)) {
        result.setFamilies(QStringList{served->family});
        result.setWeight(static_cast<QFont::Weight>(served->weight));
    } else {
        result.setFamilies(QStringList{family});
        const double clamped = std::isfinite(weight) ? std::clamp(weight, 1.0, 1000.0) : 400.0;
        result.setWeight(static_cast<QFont::Weight>(std::lround(clamped)));
    }
    result.setStyle(QFont::StyleNormal);
    // Point sizes keep fractions; Qt turns them back into these pixels with its own resolution.
    if (size > 0)
        result.setPointSizeF(size * 72.0 / qt_defaultDpiY());
    return result;
}

} // namespace

std::string cacheKey(std::string_view family, double size, double weight, bool opticalSize) {
    std::string key(family);
    key += '|';
    appendNumber(key, size);
    key += '|';
    appendNumber(key, weight);
    key += opticalSize ? "|true" : "|false";
    return key;
}

std::optional<Face> face(const QString& family, double size, double weight, bool opticalSize) {
    for (const Family& candidate : families) {
        if (family != QLatin1String(candidate.name))
            continue;
        double optical = 0;
        if (candidate.opticalMax > 0) {
            optical = opticalSize ? std::clamp(size, candidate.opticalMin, candidate.opticalMax)
                                  : candidate.opticalDefault;
        }
        // Nearest weight first, then nearest optical size; ties go to the heavier, larger one.
        const Instance* best = nullptr;
        double bestWeight = std::numeric_limits<double>::infinity();
        double bestOptical = std::numeric_limits<double>::infinity();
        for (const Instance& instance : candidate.instances) {
            const double dw = std::abs(instance.weight - weight);
            const double dOptical = std::abs(instance.opticalSize - optical);
            if (dw < bestWeight || (dw == bestWeight && dOptical <= bestOptical)) {
                best = &instance;
                bestWeight = dw;
                bestOptical = dOptical;
            }
        }
        return Face{QString::fromLatin1(best->family), best->weight};
    }
    return std::nullopt;
}

QFont font(const QString& family, double size, double weight, bool opticalSize) {
    const std::string key = cacheKey(family.toStdString(), size, weight, opticalSize);
    Cache& shared = cache();
    const std::lock_guard lock(shared.mutex);
    if (auto found = shared.fonts.find(key); found != shared.fonts.end())
        return found->second;
    return shared.fonts.emplace(key, makeFont(family, size, weight, opticalSize)).first->second;
}

std::size_t cachedFontCount() {
    Cache& shared = cache();
    const std::lock_guard lock(shared.mutex);
    return shared.fonts.size();
}

void registerBundled() {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder;
    try {
        folder = Resources::folder();
    } catch (const ResourceError&) {
        return;
    }
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".ttf" && it->is_regular_file(error))
            QFontDatabase::addApplicationFont(QString::fromStdString(it->path().string()));
    }
}

} // namespace quorrel::Fonts
