#pragma once

#include <filesystem>
#include <optional>

namespace quorrel {

// The processors this process may keep busy: those its affinity mask allows and the CPU time its
// control group grants. Reading never fails; callable from any thread.
struct Processors {
    // Processors in the calling thread's affinity mask, at least 1.
    long allowed = 1;
    // The control group's CPU quota in processors (quota / period, the tightest of the group and
    // its ancestors); absent when unlimited or unreadable.
    std::optional<double> quota;

    // `allowed`, cut down to the quota rounded up; at least 1.
    long usable() const;

    // Reads the affinity mask and the cgroup v2 "cpu.max" (or v1 "cpu.cfs_quota_us" over
    // "cpu.cfs_period_us") of the group named in /proc/self/cgroup. The /proc and /sys files are
    // taken below `root`, so a test can point it at a prepared tree.
    static Processors read(const std::filesystem::path& root = "/");
    // read() of the running process, taken once and kept.
    static const Processors& current();
};

} // namespace quorrel
