/*
 * Stands in for the machine's disks, so volume logic can be tested without mounting anything.
 * Tests describe the machine with mounts, paths and read-only volumes; status then answers from
 * the known paths and finds the device through the mounts, while volumeStatus consults only the
 * read-only set. Calls return 0 or an errno value. Nothing here touches the real file system.
 */
#pragma once

#include "platform/files/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace quorrel::testing {

// A made-up machine for volume tests: a set of existing paths, each on the device of the
// longest mount point above it (device 1 for "/"), and volumes that can be made read-only.
// Only the calls that look at places answer; everything else fails with ENOSYS.
class FakeDisks final : public FileOps {
public:
    // The root has a device from the start, but status finds it only once a path has been added,
    // since adding an absolute path also records its parents.
    FakeDisks() { m_mounts["/"] = 1; }

    // Give the top without a trailing slash, because deviceOf expects the slash right after it.
    // The mount point itself becomes an existing path. Mounting the same top again replaces its
    // device.
    void mount(const std::string& top, dev_t device) {
        m_mounts[top] = device;
        add(top);
    }
    // The place and every folder above it.
    void add(std::filesystem::path path) {
        // "/media/usb" records itself, "/media" and "/". The root is its own parent, so without
        // the break the loop would never end; a relative path ends by becoming empty.
        for (; !path.empty(); path = path.parent_path()) {
            m_existing.insert(path.string());
            if (path == path.root_path())
                break;
        }
    }
    void makeReadOnly(const std::string& top) { m_readOnly.insert(top); }

    // The path is tidied as text before the lookup: "/media/usb/../x/" becomes "/media/x". The
    // size check keeps "/" from being cut to nothing. An unknown path gives ENOENT and leaves out
    // as it was. There are no links here, so the flag is ignored.
    int status(const std::filesystem::path& path, FileStatus& out, bool) override {
        std::string p = path.lexically_normal().string();
        if (p.size() > 1 && p.back() == '/')
            p.pop_back();
        if (!m_existing.contains(p))
            return ENOENT;
        out = FileStatus{};
        out.device = deviceOf(p);
        // Every known path is reported as a folder; there are no plain files on this machine.
        out.mode = S_IFDIR | 0755;
        return 0;
    }
    int volumeStatus(const std::filesystem::path& path, VolumeStatus& out) override {
        // Compares the exact text given to makeReadOnly, with no tidying and no search upwards, so
        // ask with the volume's top spelled the same way. Unknown paths succeed and count as
        // writable.
        out.readOnly = m_readOnly.contains(path.string());
        out.writable = !out.readOnly;
        return 0;
    }
    // Works on the text alone: it removes dots and needs no existing path, and a relative path
    // stays relative.
    int resolve(const std::filesystem::path& path, std::filesystem::path& out) override {
        out = path.lexically_normal();
        return 0;
    }

    // From here on, calls fail without setting their output arguments, so code under test that
    // strays beyond looking at places gets an error instead of a made-up result.
    int makeFolder(const std::filesystem::path&) override { return ENOSYS; }
    int removeFile(const std::filesystem::path&) override { return ENOSYS; }
    int removeFolder(const std::filesystem::path&) override { return ENOSYS; }
    int hardLink(const std::filesystem::path&, const std::filesystem::path&) override {
        return ENOSYS;
    }
    int move(const std::filesystem::path&, const std::filesystem::path&) override { return ENOSYS; }
    int replace(const std::filesystem::path&, const std::filesystem::path&) override {
        return ENOSYS;
    }
    int readLink(const std::filesystem::path&, std::string&) override { return ENOSYS; }
    int makeSymlink(const std::string&, const std::filesystem::path&) override { return ENOSYS; }
    int listFolder(const std::filesystem::path&, std::vector<FolderEntry>&) override {
        return ENOSYS;
    }
    int openRead(const std::filesystem::path&, int&, bool) override { return ENOSYS; }
    int createExclusive(const std::filesystem::path&, mode_t, int&) override { return ENOSYS; }
    int statusOf(int, FileStatus&) override { return ENOSYS; }
    int clone(int, int) override { return ENOSYS; }
    int copyChunk(int, int, std::size_t, std::size_t&) override { return ENOSYS; }
    int read(int, void*, std::size_t, std::size_t&) override { return ENOSYS; }
    int write(int, const void*, std::size_t) override { return ENOSYS; }
    int setModeAndTimes(int, mode_t, timespec, timespec) override { return ENOSYS; }
    int close(int) override { return ENOSYS; }
    int openFolder(int, const std::string&, bool, int&) override { return ENOSYS; }
    int statusAt(int, const std::string&, FileStatus&) override { return ENOSYS; }
    int listFolderOf(int, std::vector<FolderEntry>&) override { return ENOSYS; }
    int makeFolderAt(int, const std::string&) override { return ENOSYS; }
    int removeAt(int, const std::string&, bool) override { return ENOSYS; }
    int linkAt(const std::filesystem::path&, int, const std::string&) override { return ENOSYS; }
    int moveAt(int, const std::string&, int, const std::string&) override { return ENOSYS; }
    int openReadAt(int, const std::string&, int&) override { return ENOSYS; }
    int createExclusiveAt(int, const std::string&, mode_t, int&) override { return ENOSYS; }
    int readLinkAt(int, const std::string&, std::string&) override { return ENOSYS; }
    int makeSymlinkAt(const std::string&, int, const std::string&) override { return ENOSYS; }

private:
    dev_t deviceOf(const std::string& path) const {
        dev_t device = 1;
        std::size_t best = 0;
        for (const auto& [top, dev] : m_mounts) {
            // The character after the top must be a slash. With "/media/usb" mounted,
            // "/media/usb/a" lies under it but "/media/usb2" does not and falls back to the root's
            // device. "/" is handled apart because it already ends in the slash; the size check
            // comes first so that the index stays in range.
            bool under = path == top || top == "/" ||
                         (path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
                          path[top.size()] == '/');
            // The longest match wins, whatever order the map gives, so a volume mounted inside
            // another takes its own paths.
            if (under && top.size() >= best) {
                best = top.size();
                device = dev;
            }
        }
        return device;
    }

    std::map<std::string, dev_t> m_mounts;
    std::set<std::string> m_existing;
    std::set<std::string> m_readOnly;
};

} // namespace quorrel::testing
