#pragma once

#include "organizer/TreeHelpers.h"

#include <sys/mount.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace quorrel::testing {

// A small btrfs image mounted on a loop device, for the clone path. `mounted()` is false (with a
// reason) where the machine does not allow it: not root, no mkfs.btrfs, no loop devices.
class LoopVolume {
public:
    LoopVolume() {
        if (::geteuid() != 0) {
            m_reason = "needs root to mount a loop image";
            return;
        }
        if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0) {
            m_reason = "mkfs.btrfs is not installed";
            return;
        }
        m_dir = std::make_unique<TempDir>();
        const auto image = m_dir->path() / "volume.img";
        m_mountPoint = m_dir->path() / "mnt";
        std::filesystem::create_directories(m_mountPoint);
        const std::string make = "truncate -s 128M '" + image.string() + "' && mkfs.btrfs -q '" +
                                 image.string() + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            m_reason = "mkfs.btrfs failed";
            return;
        }
        const std::string mount = "mount -o loop '" + image.string() + "' '" +
                                  m_mountPoint.string() + "' >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0) {
            m_reason = "loop mounting is not allowed here";
            return;
        }
        m_mounted = true;
    }
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;
    ~LoopVolume() {
        if (m_mounted)
            ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    }

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    const std::filesystem::path& path() const { return m_mountPoint; }

private:
    std::unique_ptr<TempDir> m_dir;
    std::filesystem::path m_mountPoint;
    bool m_mounted = false;
    std::string m_reason;
};

} // namespace quorrel::testing
