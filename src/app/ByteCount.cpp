/*
 * Turns a byte count into short text by dividing by 1,000 until the rounded value fits its unit,
 * then formatting it for the locale and trimming zeros.
 */
#include "app/ByteCount.h"

#include <array>
#include <cmath>

namespace quorrel::ByteCount {

namespace {

struct Unit {
    const char* name;
    int decimals;
};

constexpr std::array<Unit, 7> units = {{
    {"bytes", 0},
    {"KB", 0},
    {"MB", 1},
    {"GB", 2},
    {"TB", 2},
    {"PB", 2},
    {"EB", 2},
}};

// `text` without trailing zeros after the decimal separator (and without the separator itself
// when nothing follows it).
QString trimmed(QString text, const QLocale& locale) {
    const QString point = locale.decimalPoint();
    // Without a separator the zeros belong to the number: "100" must stay "100".
    if (!text.contains(point))
        return text;
    const QString zero = locale.zeroDigit();
    while (text.endsWith(zero))
        text.chop(zero.size());
    if (text.endsWith(point))
        text.chop(point.size());
    return text;
}

} // namespace

QString file(qint64 bytes, const QLocale& locale) {
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const QString sign = bytes < 0 ? locale.negativeSign() : QString();
    // Adding 1 before negating keeps the smallest qint64 from overflowing.
    const quint64 magnitude =
        bytes < 0 ? quint64(-(bytes + 1)) + 1 : quint64(bytes); // also for the smallest qint64
    if (magnitude < 1000)
        return sign + locale.toString(magnitude) +
               (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    double value = double(magnitude);
    std::size_t unit = 0;
    double rounded = 0;
    do {
        ++unit;
        value /= 1000.0;
        const double scale = std::pow(10.0, units[unit].decimals);
        // The test uses the rounded value, the next division the unrounded one: 999,950 bytes
        // round to 1000 KB, so the loop goes on to 0.99995, shown as "1 MB". EB is the last unit,
        // whatever the value.
        rounded = std::round(value * scale) / scale;
    } while (rounded >= 1000.0 && unit + 1 < units.size());
    QString number = locale.toString(rounded, 'f', units[unit].decimals);
    return sign + trimmed(number, locale) + QLatin1Char(' ') + QLatin1String(units[unit].name);
}

} // namespace quorrel::ByteCount
