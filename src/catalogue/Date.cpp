#include "catalogue/Date.h"

#include <cstdio>
#include <ctime>

namespace quorrel::Dates {
namespace {

bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size())
        return false;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

bool validFields(int y, int mo, int d, int h, int mi, int s) {
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 60)
        return false;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int limit = days[mo - 1] + (mo == 2 && leap ? 1 : 0);
    return d <= limit;
}

// Parses "yyyy?MM?dd?HH?mm?ss" with the given separators at fixed positions.
bool readStamp(std::string_view text, char dateSep, char middle, char timeSep, std::tm& tm) {
    if (text.size() != 19 || text[4] != dateSep || text[7] != dateSep || text[10] != middle ||
        text[13] != timeSep || text[16] != timeSep)
        return false;
    int y, mo, d, h, mi, s;
    if (!readDigits(text, 0, 4, y) || !readDigits(text, 5, 2, mo) || !readDigits(text, 8, 2, d) ||
        !readDigits(text, 11, 2, h) || !readDigits(text, 14, 2, mi) || !readDigits(text, 17, 2, s))
        return false;
    if (!validFields(y, mo, d, h, mi, s))
        return false;
    tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return true;
}

// The moment of a time_t, or no value when it lies outside what a Date can hold (years before
// 1678 or after 2261: the clock counts nanoseconds in 64 bits).
std::optional<Date> fromTimeT(std::time_t t) {
    using std::chrono::seconds;
    const auto earliest = std::chrono::ceil<seconds>(Date::min().time_since_epoch()).count();
    const auto latest = std::chrono::floor<seconds>(Date::max().time_since_epoch()).count();
    if (t < earliest || t > latest)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

} // namespace

std::string iso8601(Date date) {
    auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::optional<Date> parseIso8601(std::string_view text) {
    if (text.size() != 20 || text[19] != 'Z')
        return std::nullopt;
    std::tm tm{};
    if (!readStamp(text.substr(0, 19), '-', 'T', ':', tm))
        return std::nullopt;
    return fromTimeT(timegm(&tm));
}

std::string formatLocal(Date date, std::string_view pattern) {
    auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date - seconds).count();
    std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::string out;
    char buffer[16];
    for (std::size_t i = 0; i < pattern.size();) {
        auto take = [&](std::string_view token) {
            return pattern.substr(i, token.size()) == token;
        };
        if (take("yyyy")) {
            std::snprintf(buffer, sizeof buffer, "%04d", tm.tm_year + 1900);
            i += 4;
        } else if (take("SSS")) {
            std::snprintf(buffer, sizeof buffer, "%03d", static_cast<int>(millis));
            i += 3;
        } else if (take("MM") || take("dd") || take("HH") || take("mm") || take("ss")) {
            char c = pattern[i];
            int v = c == 'M'   ? tm.tm_mon + 1
                    : c == 'd' ? tm.tm_mday
                    : c == 'H' ? tm.tm_hour
                    : c == 'm' ? tm.tm_min
                               : tm.tm_sec;
            std::snprintf(buffer, sizeof buffer, "%02d", v);
            i += 2;
        } else {
            buffer[0] = pattern[i];
            buffer[1] = '\0';
            ++i;
        }
        out += buffer;
    }
    return out;
}

std::optional<Date> parseExifLocal(std::string_view text) {
    std::tm tm{};
    if (!readStamp(text, ':', ' ', ':', tm))
        return std::nullopt;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return fromTimeT(t);
}

} // namespace quorrel::Dates
