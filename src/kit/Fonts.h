#pragma once

#include <QFont>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorrel {

// The font factory over the five families shipped in the resources' fonts/ folder: "Inter
// Tight", "Inter", "Fraunces", "Caveat" and "JetBrains Mono". The files are static instances of
// the weights and optical sizes the screens use; a request is served by the nearest instance.
// Sizes are logical pixels (fractions allowed), weights OpenType weight values (400 regular to
// 700 bold). Every function may be called from any thread once a QGuiApplication exists.
namespace Fonts {

// Registers every .ttf file below the resource folder for this process only. Files that fail
// to register, or a missing resource folder, are passed over without a message. Call once at
// start-up, before any window is built.
void registerBundled();

// A finished font for the request: family, size in logical pixels, weight and whether the
// optical-size axis follows the size ("Inter" and "Fraunces" are asked for with it on). Cached
// under `cacheKey`; entries live until the process ends. An unknown family yields whatever the
// platform substitutes for it.
QFont font(const QString& family, double size, double weight, bool opticalSize);

// The cache key of a request: "family|size|weight|true" (or "false"), numbers in their shortest
// decimal form with at least one fractional digit ("Inter|13.0|400.0|true").
std::string cacheKey(std::string_view family, double size, double weight, bool opticalSize);

// The number of fonts in the cache.
std::size_t cachedFontCount();

// The shipped instance that serves a request: the family name it is registered under and its
// weight. No value for a family the kit does not ship.
struct Face {
    QString family;
    int weight = 400;

    bool operator==(const Face&) const = default;
};
std::optional<Face> face(const QString& family, double size, double weight, bool opticalSize);

} // namespace Fonts
} // namespace quorrel
