/*
 * Checks how a processor quota is worked out from cgroup files and how it limits the usable count.
 * The fixture tests write a small proc and sys tree under a temporary root and pass it to
 * Processors::read; the last test sets the fields directly and calls usable.
 */
#include "platform/system/Processors.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorrel {
namespace {

namespace fs = std::filesystem;

class ProcessorsTest : public ::testing::Test {
protected:
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((m_root.path() / relative).parent_path());
        fixtures::writeBytes(m_root.path() / relative, text);
    }

    fixtures::TempDir m_root;
};

TEST_F(ProcessorsTest, QuotaOfACgroupV2GroupIsTheTightestOfItsAncestors) {
    write("proc/self/cgroup", "0::/user.slice/job.scope\n");
    write("sys/fs/cgroup/cpu.max", "max 100000\n");
    // Quota over period gives 300000 / 100000 = 3 processors. The group itself and the root say
    // "max", so this limit can only come from the parent.
    write("sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n");
    write("sys/fs/cgroup/user.slice/job.scope/cpu.max", "max 100000\n");
    const Processors read = Processors::read(m_root.path());
    ASSERT_TRUE(read.quota);
    EXPECT_DOUBLE_EQ(*read.quota, 3.0);
    EXPECT_GE(read.allowed, 1);

    // Now the group's own 1.5 is tighter than its parent's 3.0, and a new read must pick up the
    // changed file.
    write("sys/fs/cgroup/user.slice/job.scope/cpu.max", "150000 100000\n");
    EXPECT_DOUBLE_EQ(Processors::read(m_root.path()).quota.value_or(0), 1.5);
}

TEST_F(ProcessorsTest, QuotaOfACgroupV1GroupAndNoQuota) {
    // The memory line comes first and has to be skipped; the controller list "cpu,cpuacct" is also
    // the directory name below.
    write("proc/self/cgroup", "5:memory:/box\n3:cpu,cpuacct:/box\n");
    write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "200000\n");
    write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n");
    // In cgroup v1 a quota of -1 means no limit, so the root must not lower the group's 2.0.
    write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    EXPECT_DOUBLE_EQ(Processors::read(m_root.path()).quota.value_or(0), 2.0);

    // Unlimited, unreadable or missing: no quota.
    write("sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "-1\n");
    EXPECT_FALSE(Processors::read(m_root.path()).quota);
    write("proc/self/cgroup", "0::/\n");
    write("sys/fs/cgroup/cpu.max", "garbage\n");
    EXPECT_FALSE(Processors::read(m_root.path()).quota);
    EXPECT_FALSE(Processors::read(m_root / "nothing here").quota);
}

TEST(Processors, UsableIsTheMaskCutToTheQuotaRoundedUp) {
    struct Case {
        long allowed;
        std::optional<double> quota;
        long usable;
    };
    // A quota of 2.2 rounds up to 3 and 0.1 to 1; a quota of 6 can't raise a mask of 2, and an
    // empty mask still gives 1.
    for (const Case& c : {Case{8, std::nullopt, 8}, Case{8, 2.0, 2}, Case{8, 2.2, 3},
                          Case{8, 0.1, 1}, Case{2, 6.0, 2}, Case{0, std::nullopt, 1}}) {
        Processors p;
        p.allowed = c.allowed;
        p.quota = c.quota;
        EXPECT_EQ(p.usable(), c.usable) << c.allowed << " " << c.quota.value_or(-1);
    }
    const Processors& here = Processors::current();
    EXPECT_GE(here.allowed, 1);
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    EXPECT_LE(here.allowed, static_cast<long>(std::max(1u, std::thread::hardware_concurrency())));
}

} // namespace
} // namespace quorrel
