/*
 * Works out how many processors the process can use from two sources, the calling thread's
 * affinity mask and the CPU quota of its control group. `read` gathers both; `usable` combines
 * them into one number. The quota search goes from the lines of proc/self/cgroup to a folder per
 * group, then up through that folder's ancestors, keeping the smallest quota it meets. A file that
 * is missing or does not parse yields an absent value, so it just adds no limit.
 */
#include "platform/system/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

// An empty file is absent like a missing one, because getline then reads nothing.
std::optional<std::string> firstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

// Spaces and line ends are trimmed first because from_chars does not skip blanks. The whole
// remainder must be digits with an optional minus, so "max", "12x" and empty text are absent.
std::optional<double> number(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<double>(value);
}

// "150000 100000" -> 1.5; "max 100000" and anything unreadable -> absent.
std::optional<double> quotaOfV2(const fs::path& file) {
    auto line = firstLine(file);
    if (!line)
        return std::nullopt;
    const std::size_t space = line->find(' ');
    if (space == std::string::npos)
        return std::nullopt;
    auto quota = number(std::string_view(*line).substr(0, space));
    auto period = number(std::string_view(*line).substr(space + 1));
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    return *quota / *period;
}

// cpu.cfs_quota_us over cpu.cfs_period_us; a quota of -1 is no limit.
std::optional<double> quotaOfV1(const fs::path& folder) {
    auto quotaLine = firstLine(folder / "cpu.cfs_quota_us");
    auto periodLine = firstLine(folder / "cpu.cfs_period_us");
    if (!quotaLine || !periodLine)
        return std::nullopt;
    auto quota = number(*quotaLine);
    auto period = number(*periodLine);
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    return *quota / *period;
}

// The tightest quota of `group` and its ancestors below `mount`. A group path that the mount
// does not show (another namespace's view) only loses the levels that are not there.
template <typename Read>
std::optional<double> tightest(const fs::path& mount, std::string_view group, Read read) {
    std::optional<double> best;
    // Dropping the leading slash matters: joining `mount` with an absolute path would discard
    // `mount`. For "/a/b" the loop reads mount/a/b, mount/a and then `mount` itself, where the
    // empty path ends it.
    fs::path relative = fs::path(std::string(group)).relative_path();
    for (;;) {
        // An absent quota at one level is skipped and does not stop the climb, since an ancestor's
        // limit still binds the group.
        if (auto quota = read(mount / relative); quota && (!best || *quota < *best))
            best = quota;
        if (relative.empty())
            break;
        relative = relative.parent_path();
    }
    return best;
}

std::optional<double> cgroupQuota(const fs::path& root) {
    std::ifstream in(root / "proc/self/cgroup");
    const fs::path cgroups = root / "sys/fs/cgroup";
    std::optional<double> best;
    auto keep = [&](std::optional<double> quota) {
        if (quota && (!best || *quota < *best))
            best = quota;
    };
    // Lines are "id:controllers:path"; v2's has id 0 and no controllers.
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find(':');
        // Only the first two colons separate fields, so a group path may itself contain colons.
        // "4:cpu,cpuacct:/x" gives the controllers "cpu,cpuacct" and the group "/x".
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (controllers.empty()) {
            keep(tightest(cgroups, group,
                          [](const fs::path& folder) { return quotaOfV2(folder / "cpu.max"); }));
            continue;
        }
        std::stringstream names(controllers);
        bool cpu = false;
        // Whole names are compared, so "cpuacct" or "cpuset" alone does not count as "cpu".
        for (std::string name; std::getline(names, name, ',');)
            cpu = cpu || name == "cpu";
        if (!cpu)
            continue;
        // A v1 hierarchy may be mounted under its full controller list or as plain "cpu". The
        // first folder that exists is used, even if it holds no quota.
        for (const std::string& mount : {controllers, std::string("cpu")}) {
            std::error_code error;
            if (fs::is_directory(cgroups / mount, error)) {
                keep(tightest(cgroups / mount, group, quotaOfV1));
                break;
            }
        }
    }
    return best;
}

// If the mask cannot be read, the count of online processors stands in, and the outer max turns
// sysconf's -1 into 1.
long affinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace

long Processors::usable() const {
    long count = std::max(1L, allowed);
    // A fractional quota rounds up: 1.5 with 8 allowed gives 2. The small subtraction keeps a
    // quotient that lands a hair above a whole number from gaining an extra processor.
    if (quota)
        count = std::min(count, static_cast<long>(std::ceil(*quota - 1e-9)));
    return std::max(1L, count);
}

Processors Processors::read(const fs::path& root) {
    Processors processors;
    processors.allowed = affinityCount();
    processors.quota = cgroupQuota(root);
    return processors;
}

const Processors& Processors::current() {
    // Initialised once even when threads race here; later changes to the mask or quota are not
    // seen.
    static const Processors processors = read();
    return processors;
}

} // namespace quorrel
