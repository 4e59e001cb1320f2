/*
 * Collects a description of the computer from small text files below a given root.
 * `MachineInfo::read` calls one reader per value; these build on `readFile`, `trimmed` and
 * `parseNumber`, and report a missing or unreadable source as an absent or neutral value instead
 * of an error. There is no shared state, and the readers do not depend on each other's order.
 * System calls fill remaining gaps afterwards, and only when the root is the real one.
 */
#include "platform/system/MachineInfo.h"

#include "platform/text/Unicode.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

// Small sysfs and procfs files only; anything larger is not what we look for.
constexpr std::size_t maxFileBytes = 1 << 20;

// Reads in pieces up to the end because the sizes procfs and sysfs report for their files say
// little about the content. Longer content is cut at the limit, which 256 full pieces of 4096
// bytes reach exactly.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    while (text.size() < maxFileBytes) {
        in.read(buffer, sizeof buffer);
        // The last, short read sets the stream's failure state but still delivers bytes, so they
        // are appended before the state is tested.
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (!in)
            break;
    }
    // Reaching the end is the normal way out; only a real read error discards the text.
    if (in.bad())
        return std::nullopt;
    return text;
}

// Zero bytes are stripped along with white space. Valid UTF-8 is otherwise returned unchanged, and
// only other text goes through `Unicode::nfc`.
std::string trimmed(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return Unicode::isValidUtf8(text) ? std::string(text) : Unicode::nfc(text);
}

// A one-line value file; absent when missing or blank.
std::optional<std::string> readValue(const fs::path& path) {
    auto text = readFile(path);
    if (!text)
        return std::nullopt;
    std::string value = trimmed(*text);
    if (value.empty())
        return std::nullopt;
    return value;
}

// Reads the number at the very start and ignores what follows, so "16314420 kB" gives 16314420.
// Leading blanks, a missing number or one too large for T give an absent value, so callers trim
// first.
template <class T> std::optional<T> parseNumber(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// A CPU list such as "0-7" or "0-3,5,8-9".
std::optional<long> countCpuList(const fs::path& path) {
    auto text = readValue(path);
    if (!text)
        return std::nullopt;
    long count = 0;
    std::stringstream in(*text);
    std::string range;
    // Adds up the pieces: "0-3,5,8-9" gives 4 + 1 + 2 = 7. A piece without a dash is a range of
    // one.
    while (std::getline(in, range, ',')) {
        std::size_t dash = range.find('-');
        auto first = parseNumber<long>(range.substr(0, dash));
        auto last = dash == std::string::npos ? first : parseNumber<long>(range.substr(dash + 1));
        // One malformed or reversed piece voids the whole list, since a partial count would look
        // like a real one.
        if (!first || !last || *last < *first)
            return std::nullopt;
        count += *last - *first + 1;
    }
    return count > 0 ? std::optional<long>(count) : std::nullopt;
}

std::optional<std::string> readProcessorBrand(const fs::path& root) {
    auto text = readFile(root / "proc/cpuinfo");
    if (!text)
        return std::nullopt;
    std::stringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // The key is padded with tabs before the colon, hence the trimming. Splitting at the first
        // colon keeps any later ones in the brand.
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != "model name")
            continue;
        std::string brand = trimmed(line.substr(colon + 1));
        // An empty name does not end the search; a later processor's entry may have one.
        if (!brand.empty())
            return brand;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> readMemoryBytes(const fs::path& root) {
    if (auto text = readFile(root / "proc/meminfo")) {
        std::stringstream in(*text);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.starts_with("MemTotal:"))
                continue;
            // Skips the nine characters of "MemTotal:" and the padding. The file counts in units
            // of 1024 bytes, so "16314420 kB" becomes 16705966080.
            std::string value = trimmed(line.substr(9));
            if (auto kib = parseNumber<std::uint64_t>(value))
                return *kib * 1024;
        }
    }
    return std::nullopt;
}

// "KEY=value" lines of a uevent file.
std::map<std::string, std::string> readUevent(const fs::path& path) {
    // A missing file and one without pairs both give an empty map. When a key repeats, the last
    // line wins.
    std::map<std::string, std::string> values;
    auto text = readFile(path);
    if (!text)
        return values;
    std::stringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = trimmed(line.substr(equals + 1));
    }
    return values;
}

// Touches A to Z only, so the result does not depend on the locale.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Builds the most telling name available: driver and id, then either one alone, then the card's
// directory name. The result is therefore never empty for a named card.
std::string graphicsDeviceName(const fs::path& card, const std::string& cardName) {
    auto uevent = readUevent(card / "device/uevent");
    std::string driver = uevent.count("DRIVER") ? uevent["DRIVER"] : std::string();
    std::string id = uevent.count("PCI_ID") ? lowerAscii(uevent["PCI_ID"]) : std::string();
    // Without a PCI_ID line the id is put together from two files: "0x8086" and "0x46a6" give
    // "8086:46a6", the same form as above. One of them alone is not used.
    if (id.empty()) {
        auto vendor = readValue(card / "device/vendor");
        auto device = readValue(card / "device/device");
        auto hex = [](const std::string& v) {
            return lowerAscii(v.starts_with("0x") ? v.substr(2) : v);
        };
        if (vendor && device)
            id = hex(*vendor) + ":" + hex(*device);
    }
    if (!driver.empty() && !id.empty())
        return driver + " (" + id + ")";
    if (!driver.empty())
        return driver;
    if (!id.empty())
        return id;
    return cardName;
}

std::vector<std::string> readGraphicsDevices(const fs::path& root) {
    // Directory order is unspecified, and sorting by name would put card10 before card2; numeric
    // keys avoid both.
    std::map<long, std::string> cards; // in card order
    std::error_code error;
    // The error code overloads keep a missing directory from throwing. An error part way ends the
    // loop and keeps the cards found so far.
    for (fs::directory_iterator it(root / "sys/class/drm", error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with("card") || name.size() == 4 ||
            !std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue; // connectors (card0-HDMI-A-1) and render nodes are not devices
        if (auto number = parseNumber<long>(std::string_view(name).substr(4)))
            cards[*number] = graphicsDeviceName(it->path(), name);
    }
    std::vector<std::string> names;
    for (auto& [number, name] : cards)
        names.push_back(std::move(name));
    return names;
}

// Ranks a trip point's type on the scale of `thermalState`. An unknown type ranks 0 and so cannot
// raise the result.
int tripState(std::string_view type) {
    if (type == "critical" || type == "hot")
        return 3;
    if (type == "passive")
        return 2;
    if (type == "active")
        return 1;
    return 0;
}

int readThermalState(const fs::path& root) {
    int state = 0;
    std::error_code error;
    for (fs::directory_iterator it(root / "sys/class/thermal", error), end; !error && it != end;
         it.increment(error)) {
        if (!it->path().filename().string().starts_with("thermal_zone"))
            continue;
        // A zone whose temperature cannot be read is skipped; the others still count.
        auto tempText = readValue(it->path() / "temp");
        auto temp = tempText ? parseNumber<long long>(*tempText) : std::nullopt;
        if (!temp)
            continue;
        // Trip points are numbered from 0, and the first number lacking a readable temperature or
        // type ends the zone. The bound of 64 limits the work per zone.
        for (int trip = 0; trip < 64; ++trip) {
            std::string base = "trip_point_" + std::to_string(trip);
            auto tripTempText = readValue(it->path() / (base + "_temp"));
            auto type = readValue(it->path() / (base + "_type"));
            if (!tripTempText || !type)
                break;
            auto tripTemp = parseNumber<long long>(*tripTempText);
            // Both values are in thousandths of a degree Celsius. At 96000, a passive point at
            // 95000 counts and a critical one at 105000 does not, giving 2. Points at zero or
            // below are ignored, as every ordinary temperature would exceed them.
            if (tripTemp && *tripTemp > 0 && *temp >= *tripTemp)
                state = std::max(state, tripState(*type));
        }
    }
    return state;
}

} // namespace

MachineInfo MachineInfo::read(const fs::path& root) {
    // Decides whether the system calls below may be used; under a prepared tree they would mix the
    // host's values into the result.
    const bool realRoot = root == fs::path("/");
    MachineInfo info;
    // The paths are joined without a leading slash, because joining an absolute path would discard
    // `root` and read the real machine.
    info.productName = readValue(root / "sys/class/dmi/id/product_name");
    info.processorBrand = readProcessorBrand(root);
    info.processorCount = countCpuList(root / "sys/devices/system/cpu/present");
    info.activeProcessorCount = countCpuList(root / "sys/devices/system/cpu/online");
    info.memoryBytes = readMemoryBytes(root);
    info.graphicsDevices = readGraphicsDevices(root);
    info.kernelRelease = readValue(root / "proc/sys/kernel/osrelease");
    info.thermalState = readThermalState(root);
    // An absent profile compares unequal to the text, so a machine without the file reports false.
    info.lowPowerMode = readValue(root / "sys/firmware/acpi/platform_profile") == "low-power";

    if (realRoot) {
        // `sysconf` returns -1 for a value it cannot tell, so only positive answers are taken and
        // the field otherwise stays absent.
        if (!info.processorCount)
            if (long n = sysconf(_SC_NPROCESSORS_CONF); n > 0)
                info.processorCount = n;
        if (!info.activeProcessorCount)
            if (long n = sysconf(_SC_NPROCESSORS_ONLN); n > 0)
                info.activeProcessorCount = n;
        if (!info.memoryBytes) {
            long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
            // Both factors are widened first, so the product does not overflow where long has 32
            // bits.
            if (pages > 0 && pageSize > 0)
                info.memoryBytes =
                    static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
        }
        if (!info.kernelRelease) {
            utsname names{};
            if (uname(&names) == 0 && names.release[0] != '\0')
                info.kernelRelease = trimmed(names.release);
        }
    }
    return info;
}

} // namespace quorrel
