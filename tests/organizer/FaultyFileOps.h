#pragma once

#include "platform/files/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorrel::testing {

// The steps of the file-operation seam, one per FileOps call.
enum class Step {
    status,
    volumeStatus,
    makeFolder,
    removeFile,
    removeFolder,
    hardLink,
    move,
    replace,
    readLink,
    makeSymlink,
    resolve,
    listFolder,
    openRead,
    createExclusive,
    statusOf,
    clone,
    copyChunk,
    read,
    write,
    setModeAndTimes,
    close,
    openFolder,
};

// The real file system with faults injected at chosen steps: a step whose path (for descriptor
// steps, the path the descriptor was opened with; for two-path steps, the destination) contains
// a text fails with a chosen errno, after letting a number of matching calls through. Every call
// is logged. Used where the real call cannot be made to fail (tests run as root). A call on an
// entry of an open folder counts as the step of its path form (statusAt as status, removeAt as
// removeFile or removeFolder, moveAt as move...), with the folder's path and the entry's name
// as its path.
class FaultyFileOps final : public FileOps {
public:
    struct Fault {
        Step step;
        int error;
        std::string pathContains; // empty: every path
        int letThrough = 0;       // matching calls that still succeed first
        int times = -1;           // how often it fails then; -1: always
    };

    struct Call {
        Step step;
        std::string path;
        int result;
    };

    void fail(Step step, int error, std::string pathContains = {}, int letThrough = 0,
              int times = -1) {
        std::lock_guard lock(m_mutex);
        m_faults.push_back({step, error, std::move(pathContains), letThrough, times});
    }

    // Changes what status/statusOf report for paths containing a text (a file seen with another
    // inode or device, for example).
    void rewriteStatus(std::string pathContains, std::function<void(FileStatus&)> change) {
        std::lock_guard lock(m_mutex);
        m_rewrites.push_back({std::move(pathContains), std::move(change)});
    }

    // Runs `action` just before every call of a step whose path contains a text (to change the
    // disk between two steps of an operation).
    void before(Step step, std::string pathContains, std::function<void()> action) {
        std::lock_guard lock(m_mutex);
        m_hooks.push_back({step, std::move(pathContains), std::move(action)});
    }

    // Changes what volumeStatus reports (a read-only or unwritable volume).
    void rewriteVolume(std::function<void(VolumeStatus&)> change) {
        std::lock_guard lock(m_mutex);
        m_volume = std::move(change);
    }

    // From now on the volume has only this many free inodes and bytes (-1: no limit), a rough
    // model of a full disk: creating a file or folder takes an inode, writing and copying take
    // bytes, and each fails with ENOSPC once nothing is left (a copy chunk is cut to what is
    // left); removing or replacing a file's last link, or removing a folder, gives its inode and
    // bytes back. Hard links, clones and renames take nothing.
    void limitSpace(int inodes, std::int64_t bytes) {
        std::lock_guard lock(m_mutex);
        m_inodesLeft = inodes;
        m_bytesLeft = bytes;
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    int count(Step step) const {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const Call& call : m_calls)
            n += call.step == step ? 1 : 0;
        return n;
    }

    int status(const std::filesystem::path& path, FileStatus& out, bool follow) override {
        if (const int e = inject(Step::status, path.string()))
            return e;
        const int r = log(Step::status, path.string(), real().status(path, out, follow));
        if (r == 0)
            rewrite(path.string(), out);
        return r;
    }
    int volumeStatus(const std::filesystem::path& path, VolumeStatus& out) override {
        const int r =
            run(Step::volumeStatus, path.string(), [&] { return real().volumeStatus(path, out); });
        std::lock_guard lock(m_mutex);
        if (r == 0 && m_volume)
            m_volume(out);
        return r;
    }
    int makeFolder(const std::filesystem::path& path) override {
        return run(Step::makeFolder, path.string(),
                   [&] { return takeInode([&] { return real().makeFolder(path); }); });
    }
    int removeFile(const std::filesystem::path& path) override {
        return run(Step::removeFile, path.string(),
                   [&] { return freeing(path, [&] { return real().removeFile(path); }); });
    }
    int removeFolder(const std::filesystem::path& path) override {
        return run(Step::removeFolder, path.string(),
                   [&] { return freeing(path, [&] { return real().removeFolder(path); }); });
    }
    int hardLink(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return run(Step::hardLink, to.string(), [&] { return real().hardLink(from, to); });
    }
    int move(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return run(Step::move, to.string(), [&] { return real().move(from, to); });
    }
    int replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return run(Step::replace, to.string(),
                   [&] { return freeing(to, [&] { return real().replace(from, to); }); });
    }
    int readLink(const std::filesystem::path& path, std::string& target) override {
        return run(Step::readLink, path.string(), [&] { return real().readLink(path, target); });
    }
    int makeSymlink(const std::string& target, const std::filesystem::path& path) override {
        return run(Step::makeSymlink, path.string(),
                   [&] { return real().makeSymlink(target, path); });
    }
    int resolve(const std::filesystem::path& path, std::filesystem::path& out) override {
        return run(Step::resolve, path.string(), [&] { return real().resolve(path, out); });
    }
    int listFolder(const std::filesystem::path& path, std::vector<FolderEntry>& out) override {
        return run(Step::listFolder, path.string(), [&] { return real().listFolder(path, out); });
    }
    int openRead(const std::filesystem::path& path, int& fd, bool follow) override {
        const int r =
            run(Step::openRead, path.string(), [&] { return real().openRead(path, fd, follow); });
        if (r == 0)
            remember(fd, path.string());
        return r;
    }
    int createExclusive(const std::filesystem::path& path, mode_t mode, int& fd) override {
        const int r = run(Step::createExclusive, path.string(), [&] {
            return takeInode([&] { return real().createExclusive(path, mode, fd); });
        });
        if (r == 0)
            remember(fd, path.string());
        return r;
    }
    int statusOf(int fd, FileStatus& out) override {
        const std::string path = pathOf(fd);
        const int r = run(Step::statusOf, path, [&] { return real().statusOf(fd, out); });
        if (r == 0)
            rewrite(path, out);
        return r;
    }
    int clone(int from, int to) override {
        return run(Step::clone, pathOf(to), [&] { return real().clone(from, to); });
    }
    int copyChunk(int from, int to, std::size_t max, std::size_t& copied) override {
        return run(Step::copyChunk, pathOf(to), [&] {
            const std::size_t room = bytesRoom(max);
            if (room == 0 && !atEnd(from))
                return ENOSPC;
            const int r = real().copyChunk(from, to, room, copied);
            if (r == 0)
                takeBytes(copied);
            return r;
        });
    }
    int read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
        return run(Step::read, pathOf(fd), [&] { return real().read(fd, buffer, size, got); });
    }
    int write(int fd, const void* data, std::size_t size) override {
        return run(Step::write, pathOf(fd), [&] {
            if (bytesRoom(size) < size)
                return ENOSPC;
            const int r = real().write(fd, data, size);
            if (r == 0)
                takeBytes(size);
            return r;
        });
    }
    int setModeAndTimes(int fd, mode_t mode, timespec accessed, timespec modified) override {
        return run(Step::setModeAndTimes, pathOf(fd),
                   [&] { return real().setModeAndTimes(fd, mode, accessed, modified); });
    }
    int close(int fd) override {
        const std::string path = pathOf(fd);
        // A close always releases the descriptor, even when it reports an error.
        const int injected = inject(Step::close, path);
        const int r = real().close(fd);
        forget(fd);
        return log(Step::close, path, injected ? injected : r);
    }

    int openFolder(int at, const std::string& name, bool follow, int& fd) override {
        const std::string path = pathAt(at, name);
        const int r =
            run(Step::openFolder, path, [&] { return real().openFolder(at, name, follow, fd); });
        if (r == 0)
            remember(fd, path);
        return r;
    }
    int statusAt(int at, const std::string& name, FileStatus& out) override {
        const std::string path = pathAt(at, name);
        const int r = run(Step::status, path, [&] { return real().statusAt(at, name, out); });
        if (r == 0)
            rewrite(path, out);
        return r;
    }
    int listFolderOf(int fd, std::vector<FolderEntry>& out) override {
        return run(Step::listFolder, pathOf(fd), [&] { return real().listFolderOf(fd, out); });
    }
    int makeFolderAt(int at, const std::string& name) override {
        return run(Step::makeFolder, pathAt(at, name),
                   [&] { return takeInode([&] { return real().makeFolderAt(at, name); }); });
    }
    int removeAt(int at, const std::string& name, bool folder) override {
        const std::string path = pathAt(at, name);
        return run(folder ? Step::removeFolder : Step::removeFile, path, [&] {
            return freeing(path, [&] { return real().removeAt(at, name, folder); });
        });
    }
    int linkAt(const std::filesystem::path& from, int at, const std::string& name) override {
        return run(Step::hardLink, pathAt(at, name), [&] { return real().linkAt(from, at, name); });
    }
    int moveAt(int fromAt, const std::string& from, int toAt, const std::string& to) override {
        return run(Step::move, pathAt(toAt, to),
                   [&] { return real().moveAt(fromAt, from, toAt, to); });
    }
    int openReadAt(int at, const std::string& name, int& fd) override {
        const std::string path = pathAt(at, name);
        const int r = run(Step::openRead, path, [&] { return real().openReadAt(at, name, fd); });
        if (r == 0)
            remember(fd, path);
        return r;
    }
    int createExclusiveAt(int at, const std::string& name, mode_t mode, int& fd) override {
        const std::string path = pathAt(at, name);
        const int r = run(Step::createExclusive, path, [&] {
            return takeInode([&] { return real().createExclusiveAt(at, name, mode, fd); });
        });
        if (r == 0)
            remember(fd, path);
        return r;
    }
    int readLinkAt(int at, const std::string& name, std::string& target) override {
        return run(Step::readLink, pathAt(at, name),
                   [&] { return real().readLinkAt(at, name, target); });
    }
    int makeSymlinkAt(const std::string& target, int at, const std::string& name) override {
        return run(Step::makeSymlink, pathAt(at, name),
                   [&] { return real().makeSymlinkAt(target, at, name); });
    }

private:
    static FileOps& real() { return FileOps::real(); }

    // The path of an entry of an open folder (AT_FDCWD: the name is the path).
    std::string pathAt(int at, const std::string& name) const {
        if (at == AT_FDCWD)
            return name;
        return (std::filesystem::path(pathOf(at)) / name).string();
    }

    template <class F> int run(Step step, const std::string& path, F&& call) {
        if (const int e = inject(step, path))
            return e;
        return log(step, path, call());
    }

    int inject(Step step, const std::string& path) {
        std::vector<std::function<void()>> actions;
        {
            std::lock_guard lock(m_mutex);
            for (const Hook& hook : m_hooks)
                if (hook.step == step && path.find(hook.pathContains) != std::string::npos)
                    actions.push_back(hook.action);
        }
        for (const auto& action : actions)
            action();
        std::lock_guard lock(m_mutex);
        for (Fault& fault : m_faults) {
            if (fault.step != step || fault.times == 0)
                continue;
            if (!fault.pathContains.empty() && path.find(fault.pathContains) == std::string::npos)
                continue;
            if (fault.letThrough > 0) {
                --fault.letThrough;
                continue;
            }
            if (fault.times > 0)
                --fault.times;
            m_calls.push_back({step, path, fault.error});
            return fault.error;
        }
        return 0;
    }

    template <class F> int takeInode(F&& call) {
        {
            std::lock_guard lock(m_mutex);
            if (m_inodesLeft == 0)
                return ENOSPC;
        }
        const int r = call();
        std::lock_guard lock(m_mutex);
        if (r == 0 && m_inodesLeft > 0)
            --m_inodesLeft;
        return r;
    }

    // Runs a call that may remove the last link of `path`; when it does, the space comes back.
    template <class F> int freeing(const std::filesystem::path& path, F&& call) {
        struct stat st {};
        const bool last =
            ::lstat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || st.st_nlink == 1);
        const int r = call();
        std::lock_guard lock(m_mutex);
        if (r == 0 && last) {
            if (m_inodesLeft >= 0)
                ++m_inodesLeft;
            if (m_bytesLeft >= 0 && !S_ISDIR(st.st_mode))
                m_bytesLeft += st.st_size;
        }
        return r;
    }

    // Whether a descriptor's offset is at the end of its file (a copy there needs no room).
    static bool atEnd(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && ::lseek(fd, 0, SEEK_CUR) >= st.st_size;
    }

    std::size_t bytesRoom(std::size_t wanted) {
        std::lock_guard lock(m_mutex);
        return m_bytesLeft < 0 ? wanted : std::min(wanted, static_cast<std::size_t>(m_bytesLeft));
    }

    void takeBytes(std::size_t used) {
        std::lock_guard lock(m_mutex);
        if (m_bytesLeft >= 0)
            m_bytesLeft -=
                static_cast<std::int64_t>(std::min(used, static_cast<std::size_t>(m_bytesLeft)));
    }

    int log(Step step, const std::string& path, int result) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({step, path, result});
        return result;
    }

    void rewrite(const std::string& path, FileStatus& out) {
        std::lock_guard lock(m_mutex);
        for (const auto& [contains, change] : m_rewrites)
            if (path.find(contains) != std::string::npos)
                change(out);
    }

    void remember(int fd, std::string path) {
        std::lock_guard lock(m_mutex);
        m_paths[fd] = std::move(path);
    }
    void forget(int fd) {
        std::lock_guard lock(m_mutex);
        m_paths.erase(fd);
    }
    std::string pathOf(int fd) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_paths.find(fd);
        return it == m_paths.end() ? std::string() : it->second;
    }

    struct Hook {
        Step step;
        std::string pathContains;
        std::function<void()> action;
    };

    mutable std::mutex m_mutex;
    std::vector<Hook> m_hooks;
    std::vector<Fault> m_faults;
    std::vector<std::pair<std::string, std::function<void(FileStatus&)>>> m_rewrites;
    std::function<void(VolumeStatus&)> m_volume;
    std::vector<Call> m_calls;
    std::map<int, std::string> m_paths;
    int m_inodesLeft = -1;
    std::int64_t m_bytesLeft = -1;
};

} // namespace quorrel::testing
