#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorrel {

// What the diagnostics report says about the computer, read from /proc and /sys. Every value
// that cannot be read is absent (or empty, 0, false); reading never fails. Callable from any
// thread.
struct MachineInfo {
    // /sys/class/dmi/id/product_name.
    std::optional<std::string> productName;
    // The first "model name" of /proc/cpuinfo.
    std::optional<std::string> processorBrand;
    // Logical processors present and online.
    std::optional<long> processorCount;
    std::optional<long> activeProcessorCount;
    std::optional<std::uint64_t> memoryBytes;
    // One entry per DRM card in card order: the kernel driver and the PCI vendor:device id,
    // for example "i915 (8086:46a6)".
    std::vector<std::string> graphicsDevices;
    // The kernel release, as uname reports it.
    std::optional<std::string> kernelRelease;
    // 0 nominal, 1 fair (an active cooling trip point reached), 2 serious (a passive, that is
    // throttling, trip point reached), 3 critical (a hot or critical trip point reached): the
    // highest over all thermal zones.
    int thermalState = 0;
    // The ACPI platform profile is "low-power".
    bool lowPowerMode = false;

    // Reads the running machine. Every /proc and /sys path is taken below `root`, so a test can
    // point it at a prepared tree; only the real root falls back to sysconf and uname.
    static MachineInfo read(const std::filesystem::path& root = "/");
};

} // namespace quorrel
