/*
 * Builds small imitation system trees of /sys and /proc files in a temporary directory and checks
 * what MachineInfo::read makes of them. The fixture owns the directory, its write helper fills it,
 * and each fixture test passes m_root to read, so results don't depend on the machine running
 * them. The last test calls read without a root and can therefore check only ranges and relations
 * between values.
 */
#include "platform/system/MachineInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

class MachineInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes running at the same time out of each other's
        // trees.
        m_root = fs::temp_directory_path() /
                 ("quorrel-machine-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    void write(const std::string& relative, const std::string& text) {
        // Parent directories come first because an ofstream creates a file but not its directory,
        // and would fail here without any error.
        fs::create_directories((m_root / relative).parent_path());
        std::ofstream(m_root / relative, std::ios::binary) << text;
    }

    fs::path m_root;
};

TEST_F(MachineInfoTest, ReadsAPreparedTree) {
    write("sys/class/dmi/id/product_name", "ThinkPad X1\n");
    write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) "
                          "Core(TM) i7\n\nprocessor\t: 1\nmodel name\t: other\n");
    write("sys/devices/system/cpu/present", "0-7\n");
    write("sys/devices/system/cpu/online", "0-3,5\n");
    write("proc/meminfo", "MemTotal:       16303412 kB\nMemFree: 1 kB\n");
    // card1 is written before card0, yet the expected list starts with card0, so the order must
    // not follow creation.
    write("sys/class/drm/card1/device/uevent", "DRIVER=amdgpu\nPCI_ID=1002:73BF\n");
    // This uevent has no PCI_ID, so the expected 8086:46a6 has to come from the vendor and device
    // files, without 0x and in lower case.
    write("sys/class/drm/card0/device/uevent", "DRIVER=i915\n");
    write("sys/class/drm/card0/device/vendor", "0x8086\n");
    write("sys/class/drm/card0/device/device", "0x46A6\n");
    write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    write("sys/class/drm/renderD128/dev", "226:128\n");
    // With neither driver nor ID, the card is listed under its directory name; the connector and
    // render entries above must add nothing.
    write("sys/class/drm/card10/device/uevent", "\n");
    write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    // Zone 0 at 91000 is past its active trip of 80000 and passive trip of 90000 but below
    // critical at 105000, which gives state 2. Zone 1, past only an active trip, must not change
    // that.
    write("sys/class/thermal/thermal_zone0/temp", "91000\n");
    write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "80000\n");
    write("sys/class/thermal/thermal_zone0/trip_point_0_type", "active\n");
    write("sys/class/thermal/thermal_zone0/trip_point_1_temp", "90000\n");
    write("sys/class/thermal/thermal_zone0/trip_point_1_type", "passive\n");
    write("sys/class/thermal/thermal_zone0/trip_point_2_temp", "105000\n");
    write("sys/class/thermal/thermal_zone0/trip_point_2_type", "critical\n");
    write("sys/class/thermal/thermal_zone1/temp", "40000\n");
    write("sys/class/thermal/thermal_zone1/trip_point_0_temp", "30000\n");
    write("sys/class/thermal/thermal_zone1/trip_point_0_type", "active\n");
    write("sys/firmware/acpi/platform_profile", "low-power\n");

    MachineInfo info = MachineInfo::read(m_root);
    EXPECT_EQ(info.productName, "ThinkPad X1");
    EXPECT_EQ(info.processorBrand, "Intel(R) Core(TM) i7");
    EXPECT_EQ(info.processorCount, 8);
    // "0-3,5" is a range of four plus one single processor, so 5.
    EXPECT_EQ(info.activeProcessorCount, 5);
    EXPECT_EQ(info.memoryBytes, 16303412ull * 1024);
    EXPECT_EQ(info.graphicsDevices,
              (std::vector<std::string>{"i915 (8086:46a6)", "amdgpu (1002:73bf)", "card10"}));
    EXPECT_EQ(info.kernelRelease, "6.1.0-18-amd64");
    EXPECT_EQ(info.thermalState, 2);
    EXPECT_TRUE(info.lowPowerMode);
}

TEST_F(MachineInfoTest, AnEmptyTreeGivesNothing) {
    write("sys/firmware/acpi/platform_profile", "balanced\n");
    // Text that can't be parsed must leave the count absent, not zero.
    write("sys/devices/system/cpu/online", "garbage\n");
    write("sys/class/thermal/thermal_zone0/temp", "hot\n");
    MachineInfo info = MachineInfo::read(m_root);
    EXPECT_FALSE(info.productName);
    EXPECT_FALSE(info.processorBrand);
    EXPECT_FALSE(info.processorCount);
    EXPECT_FALSE(info.activeProcessorCount);
    EXPECT_FALSE(info.memoryBytes);
    EXPECT_TRUE(info.graphicsDevices.empty());
    EXPECT_FALSE(info.kernelRelease);
    EXPECT_EQ(info.thermalState, 0);
    EXPECT_FALSE(info.lowPowerMode);
}

TEST(MachineInfoRealTest, TheRunningMachineHasProcessorsMemoryAndAKernel) {
    MachineInfo info = MachineInfo::read();
    // These assertions stop the test before the dereferences below, which are undefined on an
    // empty optional.
    ASSERT_TRUE(info.processorCount);
    ASSERT_TRUE(info.activeProcessorCount);
    EXPECT_GE(*info.processorCount, *info.activeProcessorCount);
    EXPECT_GT(info.memoryBytes.value_or(0), 0u);
    EXPECT_FALSE(info.kernelRelease.value_or("").empty());
    EXPECT_GE(info.thermalState, 0);
    EXPECT_LE(info.thermalState, 3);
}

} // namespace
} // namespace quorrel
