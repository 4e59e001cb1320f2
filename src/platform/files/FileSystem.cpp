/*
 * Implements file operations that report 0 or an error code, and builds cloning, copying,
 * comparing, removing and atomic writing on them. RealFileOps makes the system calls, and the
 * functions in FileSystem do their file work through whichever FileOps they are given. A clone or
 * copy runs from placeItem to placeOpened, which picks placeFile or placeFolder; placeFolder comes
 * back to placeOpened for its children. Inside a tree, items are reached by name relative to an
 * open folder, and Descriptor closes what was opened. check turns a code into an exception for
 * callers who want one.
 */
#include "platform/files/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quorrel {

namespace fs = std::filesystem;

// For the operation "read", the path /a/b and ENOENT the message is: Could not read “/a/b”: No
// such file or directory. The number itself is kept in m_code.
FileSystemError::FileSystemError(int code, std::string_view operation, const fs::path& path)
    : Error("Could not " + std::string(operation) + " “" + path.string() +
            "”: " + std::strerror(code) + "."),
      m_code(code) {}

bool FileStatus::isRegular() const {
    return S_ISREG(mode);
}
bool FileStatus::isFolder() const {
    return S_ISDIR(mode);
}
bool FileStatus::isSymlink() const {
    return S_ISLNK(mode);
}

// A device or inode of 0 in the identity matches anything: device 0 with inode 42 accepts inode 42
// on any device. The kind is compared in every case, so a folder identity refuses a file even when
// both numbers are 0.
bool SourceIdentity::matches(const FileStatus& status) const {
    if (folder ? !status.isFolder() : !status.isRegular())
        return false;
    return (device == 0 || device == static_cast<std::uint64_t>(status.device)) &&
           (inode == 0 || inode == static_cast<std::uint64_t>(status.inode));
}

namespace {

FileStatus fromStat(const struct stat& st) {
    FileStatus out;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.mode = st.st_mode;
    out.size = st.st_size;
    out.links = st.st_nlink;
    out.accessed = st.st_atim;
    out.modified = st.st_mtim;
    return out;
}

// The system call is written as the argument, so errno is read directly after it, before another
// call can change it.
int errnoOr(int result) {
    return result == 0 ? 0 : errno;
}

// Callers share one object of this class across threads. That works because its only state is the
// atomic flag m_copyFileRange; new members would have to keep to the same rule.
class RealFileOps final : public FileOps {
public:
    int status(const fs::path& path, FileStatus& out, bool follow) override {
        struct stat st;
        const int r = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
        if (r != 0)
            return errno;
        out = fromStat(st);
        return 0;
    }

    int volumeStatus(const fs::path& path, VolumeStatus& out) override {
        struct statvfs sv;
        if (::statvfs(path.c_str(), &sv) != 0)
            return errno;
        out.readOnly = (sv.f_flag & ST_RDONLY) != 0;
        // Creating or removing entries in a folder takes both write and search permission, so both
        // are asked for.
        out.writable = ::access(path.c_str(), W_OK | X_OK) == 0;
        return 0;
    }

    int makeFolder(const fs::path& path) override { return errnoOr(::mkdir(path.c_str(), 0777)); }
    int removeFile(const fs::path& path) override { return errnoOr(::unlink(path.c_str())); }
    int removeFolder(const fs::path& path) override { return errnoOr(::rmdir(path.c_str())); }

    int hardLink(const fs::path& from, const fs::path& to) override {
        // AT_SYMLINK_FOLLOW links the file that a symbolic link points to; without it linkat would
        // give the link itself a second name.
        return errnoOr(::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW));
    }

    int move(const fs::path& from, const fs::path& to) override {
        // RENAME_NOREPLACE fails with EEXIST when the destination exists. The kernel checks this
        // as part of the rename, so no other process can slip a file in between, as it could after
        // a separate test.
        return errnoOr(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
    }

    int replace(const fs::path& from, const fs::path& to) override {
        return errnoOr(::rename(from.c_str(), to.c_str()));
    }

    int readLink(const fs::path& path, std::string& target) override {
        return readLinkAt(AT_FDCWD, path.string(), target);
    }

    int makeSymlink(const std::string& target, const fs::path& path) override {
        return errnoOr(::symlink(target.c_str(), path.c_str()));
    }

    int resolve(const fs::path& path, fs::path& out) override {
        // Given a null buffer, realpath allocates the result, which has to be freed once it is
        // copied.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            return errno;
        out = resolved;
        std::free(resolved);
        return 0;
    }

    int listFolder(const fs::path& path, std::vector<FolderEntry>& out) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        return fd < 0 ? errno : listAndClose(fd, out);
    }

    int openRead(const fs::path& path, int& fd, bool follow) override {
        // O_NONBLOCK lets the open of a FIFO return at once even without a writer. placeItem and
        // readFile then look at the type through statusOf before they read.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
        return fd < 0 ? errno : 0;
    }

    int createExclusive(const fs::path& path, mode_t mode, int& fd) override {
        // O_EXCL makes this fail with EEXIST when the name exists, even as a dangling link.
        // Success therefore means that the file is new, which reserveBeside and writeAtomically
        // rely on when they delete it after a failure.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd < 0 ? errno : 0;
    }

    int statusOf(int fd, FileStatus& out) override {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return errno;
        out = fromStat(st);
        return 0;
    }

    int clone(int from, int to) override { return errnoOr(::ioctl(to, FICLONE, from)); }

    // Copies the next piece from the current positions of both descriptors. Fewer bytes than max
    // is normal, and 0 bytes without an error is what placeFile takes as the end of the source.
    int copyChunk(int from, int to, std::size_t max, std::size_t& copied) override {
        copied = 0;
        if (m_copyFileRange.load(std::memory_order_relaxed)) {
            for (;;) {
                // Null offsets make the kernel use and advance both file positions, so the read
                // and write path below can take over in the middle of a file.
                const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, max, 0);
                if (n >= 0) {
                    copied = static_cast<std::size_t>(n);
                    return 0;
                }
                if (errno == EINTR)
                    continue;
                // Kernels and file systems that cannot do it in the kernel: read and write.
                if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                    return errno;
                // ENOSYS means the call itself is missing, so it is not tried again. The other
                // three errors can depend on the two files at hand, so the next chunk tries it
                // once more.
                if (errno == ENOSYS)
                    m_copyFileRange.store(false, std::memory_order_relaxed);
                break;
            }
        }
        std::array<char, 128 * 1024> buffer;
        std::size_t got = 0;
        // This path moves at most 128 KiB per call, however large max is; the caller's loop does
        // the rest.
        if (const int error = read(from, buffer.data(), std::min(max, buffer.size()), got))
            return error;
        if (const int error = write(to, buffer.data(), got))
            return error;
        copied = got;
        return 0;
    }

    int read(int fd, void* buffer, std::size_t size, std::size_t& got) override {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return 0;
            }
            if (errno != EINTR)
                return errno;
        }
    }

    int write(int fd, const void* data, std::size_t size) override {
        const char* p = static_cast<const char*>(data);
        // write may take fewer bytes than offered: if 60 of 100 are taken, p moves on by 60 and 40
        // are left for the next round. A return of 0 means that all bytes were written.
        while (size > 0) {
            const ssize_t n = ::write(fd, p, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            // No progress and no error would repeat forever, so it is turned into an error.
            if (n == 0)
                return EIO;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return 0;
    }

    int setModeAndTimes(int fd, mode_t mode, timespec accessed, timespec modified) override {
        // A mode from stat also carries the file type; the mask 07777 keeps the permission,
        // set-user-ID, set-group-ID and sticky bits.
        if (::fchmod(fd, mode & 07777) != 0)
            return errno;
        const timespec times[2] = {accessed, modified};
        return errnoOr(::futimens(fd, times));
    }

    int close(int fd) override { return errnoOr(::close(fd)); }

    int openFolder(int at, const std::string& name, bool follow, int& fd) override {
        fd = ::openat(at, name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
        return fd < 0 ? errno : 0;
    }

    int statusAt(int at, const std::string& name, FileStatus& out) override {
        struct stat st;
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        out = fromStat(st);
        return 0;
    }

    // Opening "." anew also gives the listing its own read position. A duplicate of fd would share
    // one with it, and a second listing would start where the first had stopped.
    int listFolderOf(int fd, std::vector<FolderEntry>& out) override {
        // A descriptor of its own for the listing, which closes it.
        const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return own < 0 ? errno : listAndClose(own, out);
    }

    int makeFolderAt(int at, const std::string& name) override {
        return errnoOr(::mkdirat(at, name.c_str(), 0777));
    }

    int removeAt(int at, const std::string& name, bool folder) override {
        // With AT_REMOVEDIR only an empty folder can be removed, which is why removeTree deletes
        // the children first.
        return errnoOr(::unlinkat(at, name.c_str(), folder ? AT_REMOVEDIR : 0));
    }

    int linkAt(const fs::path& from, int at, const std::string& name) override {
        return errnoOr(::linkat(AT_FDCWD, from.c_str(), at, name.c_str(), AT_SYMLINK_FOLLOW));
    }

    int moveAt(int fromAt, const std::string& from, int toAt, const std::string& to) override {
        return errnoOr(::renameat2(fromAt, from.c_str(), toAt, to.c_str(), RENAME_NOREPLACE));
    }

    int openReadAt(int at, const std::string& name, int& fd) override {
        fd = ::openat(at, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        return fd < 0 ? errno : 0;
    }

    int createExclusiveAt(int at, const std::string& name, mode_t mode, int& fd) override {
        fd = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd < 0 ? errno : 0;
    }

    // readlinkat does not say when it cuts a target, so a completely filled buffer counts as cut.
    // A target of 255 bytes fits the first buffer of 256; one of 256 bytes fills it and is read
    // again with 512.
    int readLinkAt(int at, const std::string& name, std::string& target) override {
        std::string buffer(256, '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(at, name.c_str(), buffer.data(), buffer.size());
            if (n < 0)
                return errno;
            if (static_cast<std::size_t>(n) < buffer.size()) {
                buffer.resize(static_cast<std::size_t>(n));
                target = std::move(buffer);
                return 0;
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    int makeSymlinkAt(const std::string& target, int at, const std::string& name) override {
        return errnoOr(::symlinkat(target.c_str(), at, name.c_str()));
    }

private:
    // Lists the folder open as `fd` and closes it.
    static int listAndClose(int fd, std::vector<FolderEntry>& out) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            // Saved first, because the close can change errno.
            const int error = errno;
            ::close(fd);
            return error;
        }
        out.clear();
        for (;;) {
            // readdir returns null both at the end and on an error, and errno alone tells them
            // apart, so it is cleared before each call. At the normal end the value returned below
            // is therefore 0. After an error, out holds the entries read so far.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                const int error = errno;
                ::closedir(dir);
                return error;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            out.push_back({entry->d_name, entry->d_type});
        }
    }

    // Relaxed order is enough because the flag guards no other data; a thread that still sees the
    // old value just makes one more failing call.
    std::atomic<bool> m_copyFileRange{true};
};

// Closes a descriptor through the seam when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(FileOps& ops) : m_ops(ops) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    // Passed to the open calls, which store the new descriptor in it. Nothing is closed on the
    // way, so it is meant for a Descriptor that holds none.
    int& get() { return m_fd; }
    int fd() const { return m_fd; }
    // Closes now and reports the close's error (a failed close can mean lost data).
    int close() {
        if (m_fd < 0)
            return 0;
        const int error = m_ops.close(m_fd);
        // Reset even when the close failed: Linux has given up the number by then, and closing it
        // again could hit a file that another thread has just opened. It also makes the destructor
        // after an explicit close do nothing.
        m_fd = -1;
        return error;
    }
    void reset() { (void)close(); }

private:
    FileOps& m_ops;
    int m_fd = -1;
};

// With clone, a file that cannot be cloned is an error; copy does not call FileOps::clone at all;
// cloneOrCopy decides separately for each file of a tree.
enum class Method { clone, copy, cloneOrCopy };

// What a tree placement did: every file cloned, or at least one copied.
struct Outcome {
    bool copied = false;
};

// A clone failing for one of these means the file system cannot clone here (another device,
// no reflinks, not the same file system type): a copy can still be made.
bool cannotClone(int error) {
    // An error outside this list, such as ENOSPC, makes placeFile fail without trying a copy.
    return error == EXDEV || error == EOPNOTSUPP || error == EINVAL || error == ENOTTY ||
           error == ENOSYS || error == EPERM;
}

// Places the regular file open as `in` as the entry `to` of the folder open as `at`.
int placeFile(FileOps& ops, int in, const FileStatus& source, int at, const std::string& to,
              Method method, Outcome& outcome) {
    Descriptor out(ops);
    // The file is open to its owner alone while it is being filled; the source's mode is set at
    // the end. An entry that already exists fails here and is left alone.
    if (const int error = ops.createExclusiveAt(at, to, S_IRUSR | S_IWUSR, out.get()))
        return error;
    // Method::copy skips the clone and keeps this value, which leads it into the copy branch
    // below.
    int error = EOPNOTSUPP;
    if (method != Method::copy)
        error = ops.clone(in, out.fd());
    // On EXDEV, cloneOrCopy goes on to copy while clone returns the error. On ENOSPC from the
    // clone, both return the error.
    if (error && method != Method::clone && (method == Method::copy || cannotClone(error))) {
        // A refused clone leaves the new file empty, so the copy starts from nothing.
        outcome.copied = true;
        for (;;) {
            std::size_t copied = 0;
            // Asks for 1 GiB at a time. A file of 2.5 GiB takes at least four calls, the last of
            // which copies 0 bytes.
            error = ops.copyChunk(in, out.fd(), std::size_t{1} << 30, copied);
            if (error || copied == 0)
                break;
        }
    }
    // Has to follow the contents, because each write would set the modification time anew.
    if (!error)
        error = ops.setModeAndTimes(out.fd(), source.mode, source.accessed, source.modified);
    // The close runs in any case, but its error counts only when nothing failed before it.
    if (const int closeError = out.close(); !error)
        error = closeError;
    if (error) {
        // The file is ours (created exclusively above): a partial or empty one never stays.
        (void)ops.removeAt(at, to, false);
        return error;
    }
    return 0;
}

// Removes the entry with all that is below it, children first. A symbolic link is removed as a
// link and its target is not touched. A missing top entry gives ENOENT, while a missing child is
// passed over. The first other error stops the work and leaves the rest in place.
int removeTree(FileOps& ops, int at, const std::string& name) {
    FileStatus st;
    if (const int error = ops.statusAt(at, name, st))
        return error;
    if (!st.isFolder())
        return ops.removeAt(at, name, false);
    {
        // Lives only in this block, so the folder is closed again before it is removed.
        Descriptor dir(ops);
        if (const int error = ops.openFolder(at, name, false, dir.get()))
            return error;
        std::vector<FolderEntry> children;
        if (const int error = ops.listFolderOf(dir.fd(), children))
            return error;
        for (const FolderEntry& child : children)
            if (const int error = removeTree(ops, dir.fd(), child.name);
                error != 0 && error != ENOENT)
                return error; // a child already gone is removed
    }
    // Still fails if something was added to the folder after it was listed.
    return ops.removeAt(at, name, true);
}

// Declared ahead because placeFolder and placeOpened call each other, one level of the tree per
// round.
int placeOpened(FileOps& ops, int in, const FileStatus& st, int at, const std::string& to,
                Method method, Outcome& outcome);

// Places the folder open as `from` as the entry `to` of `at`, its tree walked by descriptor.
int placeFolder(FileOps& ops, int from, const FileStatus& st, int at, const std::string& to,
                Method method, Outcome& outcome) {
    // Listed before the destination is made, so a destination directly inside the source does not
    // turn up among the children to copy.
    std::vector<FolderEntry> children;
    if (const int error = ops.listFolderOf(from, children))
        return error;
    // If the name is taken, this returns before the cleanup at the end, so a folder that was there
    // already is not deleted.
    if (const int error = ops.makeFolderAt(at, to))
        return error;
    Descriptor dir(ops);
    // An error here is caught at the top of the loop, or after the loop when there are no
    // children.
    int error = ops.openFolder(at, to, false, dir.get());
    for (const FolderEntry& child : children) {
        if (error)
            break;
        // Never followed: a symbolic link inside is copied as a link, and a folder or file is
        // opened where it was listed, so nothing outside the tree is ever read into the copy.
        FileStatus cs;
        error = ops.statusAt(from, child.name, cs);
        if (error)
            break;
        if (cs.isSymlink()) {
            std::string target;
            error = ops.readLinkAt(from, child.name, target);
            if (!error)
                error = ops.makeSymlinkAt(target, dir.fd(), child.name);
            // A failed link leaves error set, and the check at the top of the loop, or the one
            // after it, picks it up.
            continue;
        }
        if (!cs.isFolder() && !cs.isRegular()) {
            error = EINVAL; // devices, FIFOs and sockets are never opened
            break;
        }
        Descriptor in(ops);
        error = cs.isFolder() ? ops.openFolder(from, child.name, false, in.get())
                              : ops.openReadAt(from, child.name, in.get());
        // Replaces the status taken by name with that of the opened descriptor, so type, mode and
        // times belong to what is really being read, even if the name has changed hands since.
        if (!error)
            error = ops.statusOf(in.fd(), cs);
        if (!error)
            error = placeOpened(ops, in.fd(), cs, dir.fd(), child.name, method, outcome);
    }
    // Done after the children, because each new entry changes the folder's modification time, and
    // a source mode without write permission could keep them from being created.
    if (!error)
        error = ops.setModeAndTimes(dir.fd(), st.mode, st.accessed, st.modified);
    dir.reset();
    if (error) {
        // The folder was created here, so all of it is ours.
        (void)removeTree(ops, at, to);
        return error;
    }
    return 0;
}

int placeOpened(FileOps& ops, int in, const FileStatus& st, int at, const std::string& to,
                Method method, Outcome& outcome) {
    if (st.isFolder())
        return placeFolder(ops, in, st, at, to, method, outcome);
    if (!st.isRegular())
        return EINVAL;
    return placeFile(ops, in, st, at, to, method, outcome);
}

// The item at `from` (a final symbolic link followed) placed as the entry `to` of `at`.
int placeItem(FileOps& ops, const fs::path& from, int at, const std::string& to, Method method,
              Outcome& outcome, const SourceIdentity* expected = nullptr) {
    // Unlike the children in placeFolder, the top item may be a symbolic link: status and openRead
    // both follow it, so the copy is of its target.
    FileStatus st;
    if (const int error = ops.status(from, st, true))
        return error;
    if (expected && !expected->matches(st))
        return sourceChanged;
    if (!st.isFolder() && !st.isRegular())
        return EINVAL; // devices, FIFOs and sockets are never opened
    Descriptor in(ops);
    if (const int error = ops.openRead(from, in.get(), true))
        return error;
    // Overwrites the status of the path with that of the descriptor, since the path can come to
    // mean another item between the two calls.
    if (const int error = ops.statusOf(in.fd(), st))
        return error;
    // The item that was opened is the one that is placed: checked again on the descriptor.
    if (expected && !expected->matches(st))
        return sourceChanged;
    if (!st.isFolder() && !st.isRegular())
        return EINVAL;
    return placeOpened(ops, in.fd(), st, at, to, method, outcome);
}

// Compares by reading to the real end of both files, without relying on their recorded sizes. A
// file that cannot be opened or read counts as different.
bool sameFileContents(FileOps& ops, int atA, const std::string& a, int atB, const std::string& b) {
    Descriptor fa(ops), fb(ops);
    if (ops.openReadAt(atA, a, fa.get()) || ops.openReadAt(atB, b, fb.get()))
        return false;
    std::vector<char> ba(256 * 1024), bb(256 * 1024);
    for (;;) {
        std::size_t na = 0, nb = 0;
        if (ops.read(fa.fd(), ba.data(), ba.size(), na))
            return false;
        // Read b up to as many bytes as a gave (short reads are allowed).
        std::size_t filled = 0;
        // If a gave 262144 bytes and b first gives 100000, the next read asks for the remaining
        // 162144. An early end of b means that it is shorter.
        while (filled < na) {
            if (ops.read(fb.fd(), bb.data() + filled, na - filled, nb))
                return false;
            if (nb == 0)
                return false;
            filled += nb;
        }
        // The loop above did not run in this case, so one more byte is asked of b: getting one
        // means that b is longer.
        if (na == 0) {
            // a has ended: b must end too.
            if (ops.read(fb.fd(), bb.data(), 1, nb))
                return false;
            return nb == 0;
        }
        if (std::memcmp(ba.data(), bb.data(), na) != 0)
            return false;
    }
}

} // namespace

FileOps& FileOps::real() {
    static RealFileOps* ops = new RealFileOps; // never destroyed: threads may outlive exit
    return *ops;
}

namespace FileSystem {

// Links are not followed, so a dangling link exists. An error of any kind, such as no permission
// on a parent folder, gives false.
bool exists(FileOps& ops, const fs::path& path) {
    FileStatus st;
    return ops.status(path, st, false) == 0;
}

// Works upwards until it meets a folder that exists, then creates downwards. For /a/b/c with only
// /a present, the calls for /a/b/c and /a/b recurse, the one for /a returns 0, and then /a/b and
// /a/b/c are made. A link to a folder counts as a folder.
int createFolders(FileOps& ops, const fs::path& path) {
    FileStatus st;
    if (ops.status(path, st, true) == 0)
        return st.isFolder() ? 0 : ENOTDIR;
    const fs::path parent = path.parent_path();
    // The recursion ends here for a relative path of one part, whose parent is empty, and for the
    // root, which is its own parent.
    if (!parent.empty() && parent != path)
        if (const int error = createFolders(ops, parent))
            return error;
    const int error = ops.makeFolder(path);
    if (error == EEXIST && ops.status(path, st, true) == 0 && st.isFolder())
        return 0; // made by someone else meanwhile
    return error;
}

// AT_FDCWD makes a relative destination count from the current directory, so the path variants can
// share the code that works on an open folder.
int cloneItem(FileOps& ops, const fs::path& from, const fs::path& to) {
    Outcome outcome;
    return placeItem(ops, from, AT_FDCWD, to.string(), Method::clone, outcome);
}

int copyItem(FileOps& ops, const fs::path& from, const fs::path& to) {
    Outcome outcome;
    return placeItem(ops, from, AT_FDCWD, to.string(), Method::copy, outcome);
}

int cloneOrCopyItem(FileOps& ops, const fs::path& from, const fs::path& to, bool& cloned,
                    const SourceIdentity* expected) {
    return cloneOrCopyItemAt(ops, from, AT_FDCWD, to.string(), cloned, expected);
}

int cloneOrCopyItemAt(FileOps& ops, const fs::path& from, int at, const std::string& name,
                      bool& cloned, const SourceIdentity* expected) {
    Outcome outcome;
    const int error = placeItem(ops, from, at, name, Method::cloneOrCopy, outcome, expected);
    // True only if no file had to be copied. A folder without regular files also counts as cloned,
    // since nothing in it sets copied.
    cloned = !error && !outcome.copied;
    return error;
}

bool sameContents(FileOps& ops, const fs::path& a, const fs::path& b) {
    return sameContentsAt(ops, AT_FDCWD, a.string(), AT_FDCWD, b.string());
}

// Compares kind, names and contents; permissions and times play no part. Links are equal when
// their target texts are equal, wherever they lead. Any error gives false, so false can also mean
// that the answer is not known.
bool sameContentsAt(FileOps& ops, int atA, const std::string& a, int atB, const std::string& b) {
    FileStatus sa, sb;
    if (ops.statusAt(atA, a, sa) || ops.statusAt(atB, b, sb))
        return false;
    if ((sa.mode & S_IFMT) != (sb.mode & S_IFMT))
        return false;
    // Different sizes settle the matter without reading either file.
    if (sa.isRegular())
        return sa.size == sb.size && sameFileContents(ops, atA, a, atB, b);
    if (sa.isSymlink()) {
        std::string ta, tb;
        return !ops.readLinkAt(atA, a, ta) && !ops.readLinkAt(atB, b, tb) && ta == tb;
    }
    if (!sa.isFolder())
        return false;
    Descriptor da(ops), db(ops);
    std::vector<FolderEntry> ca, cb;
    // Equal counts are needed for more than the result: the loop below indexes both lists by the
    // length of the first.
    if (ops.openFolder(atA, a, false, da.get()) || ops.openFolder(atB, b, false, db.get()) ||
        ops.listFolderOf(da.fd(), ca) || ops.listFolderOf(db.fd(), cb) || ca.size() != cb.size())
        return false;
    auto byName = [](const FolderEntry& x, const FolderEntry& y) {
        return x.name < y.name;
    };
    // Folders are listed in no particular order, so both lists are sorted before they are compared
    // pair by pair.
    std::sort(ca.begin(), ca.end(), byName);
    std::sort(cb.begin(), cb.end(), byName);
    for (std::size_t i = 0; i < ca.size(); ++i) {
        if (ca[i].name != cb[i].name)
            return false;
        if (!sameContentsAt(ops, da.fd(), ca[i].name, db.fd(), cb[i].name))
            return false;
    }
    return true;
}

// A link is removed as a link, and a missing item gives ENOENT, which a caller may want to accept.
int removeItem(FileOps& ops, const fs::path& path) {
    return removeTree(ops, AT_FDCWD, path.string());
}

int removeItemAt(FileOps& ops, int at, const std::string& name) {
    return removeTree(ops, at, name);
}

int readFile(FileOps& ops, const fs::path& path, std::string& out, std::size_t limit) {
    Descriptor in(ops);
    if (const int error = ops.openRead(path, in.get(), true))
        return error;
    FileStatus st;
    if (const int error = ops.statusOf(in.fd(), st))
        return error;
    // Checked on the descriptor before any read, so a FIFO or device is refused. Up to the size
    // check out keeps its old contents; an error after that leaves it partly filled.
    if (!st.isRegular())
        return st.isFolder() ? EISDIR : EINVAL;
    if (static_cast<std::uintmax_t>(st.size) > limit)
        return EFBIG;
    out.clear();
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        std::size_t got = 0;
        if (const int error = ops.read(in.fd(), buffer.data(), buffer.size(), got))
            return error;
        if (got == 0)
            return 0;
        // The file can grow after its size was checked, so the limit is enforced again here. out
        // never holds more than limit, so the subtraction cannot wrap: with a limit of 100000 and
        // 65536 bytes read, 34464 more are allowed.
        if (got > limit - out.size())
            return EFBIG;
        out.append(buffer.data(), got);
    }
}

namespace {
// Shared by createTemporary, which builds the names, and isTemporaryOf, which recognises them, so
// the two cannot drift apart on the mark.
constexpr std::string_view temporaryMark = ".tmp-";

bool decimal(std::string_view text) {
    // all_of is true for an empty range, so the empty text has to be ruled out separately.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

bool isTemporaryOf(std::string_view entry, std::string_view name) {
    // The entry must be longer than name and mark together, which keeps both substr calls within
    // its bounds.
    if (entry.size() <= name.size() + temporaryMark.size() || !entry.starts_with(name) ||
        entry.substr(name.size(), temporaryMark.size()) != temporaryMark)
        return false;
    // For "notes.txt.tmp-812-3" and the name "notes.txt" this leaves "812-3", cut at its first
    // dash into 812 and 3. "812-" fails on its empty second part, and "8-1-2" because "1-2" is not
    // decimal.
    const std::string_view numbers = entry.substr(name.size() + temporaryMark.size());
    const auto dash = numbers.find('-');
    return dash != std::string_view::npos && decimal(numbers.substr(0, dash)) &&
           decimal(numbers.substr(dash + 1));
}

namespace {
// A new temporary beside `path`: path + ".tmp-" + process id + "-" + counter.
int createTemporary(FileOps& ops, const fs::path& path, Descriptor& out, fs::path& temporary) {
    // Shared by all threads, so two calls in this process get different names, while the process
    // id separates running processes.
    static std::atomic<unsigned> counter{0};
    int error = EEXIST;
    // Only a taken name is worth another try, for instance one left behind by an earlier process
    // with the same id. Any other error ends the loop at once, and after 100 taken names the
    // result is EEXIST.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporary = path;
        // Appended to the last part of the path and not added as a new part, so the temporary lies
        // in the same folder as path, where a rename can put it in place.
        temporary += std::string(temporaryMark) + std::to_string(::getpid()) + "-" +
                     std::to_string(counter++);
        error = ops.createExclusive(temporary, 0644, out.get());
    }
    return error;
}
} // namespace

// Takes up size bytes beside path by writing real blanks, as merely setting the length could leave
// a file without blocks behind it. On success the file stays and reserved names it.
int reserveBeside(FileOps& ops, const fs::path& path, std::size_t size, fs::path& reserved) {
    Descriptor out(ops);
    if (const int error = createTemporary(ops, path, out, reserved))
        return error;
    const std::string blanks(std::min<std::size_t>(size, 64 * 1024), ' ');
    int error = 0;
    // For a size of 150000 the writes are 65536, 65536 and 18928 bytes. The subtraction is held to
    // what is left, so the unsigned count ends at 0 instead of wrapping; a size of 0 writes
    // nothing.
    for (std::size_t left = size; left > 0 && error == 0; left -= std::min(left, blanks.size()))
        error = ops.write(out.fd(), blanks.data(), std::min(left, blanks.size()));
    if (const int closeError = out.close(); !error)
        error = closeError;
    if (error)
        (void)ops.removeFile(reserved);
    return error;
}

// The bytes go to a temporary that is then renamed over path, so a reader opening path finds
// either the old file or the complete new one.
int writeAtomically(FileOps& ops, const fs::path& path, std::string_view bytes) {
    fs::path temporary;
    Descriptor out(ops);
    if (const int error = createTemporary(ops, path, out, temporary))
        return error;
    int error = ops.write(out.fd(), bytes.data(), bytes.size());
    // The close comes before the rename, and its error prevents the rename, so a file whose
    // writing failed late does not replace the old one.
    if (const int closeError = out.close(); !error)
        error = closeError;
    if (!error)
        error = ops.replace(temporary, path);
    // After a failed rename the temporary still lies beside path, so it is removed in that case
    // too.
    if (error)
        (void)ops.removeFile(temporary);
    return error;
}

void check(int code, std::string_view operation, const fs::path& path) {
    if (code != 0)
        throw FileSystemError(code, operation, path);
}

} // namespace FileSystem
} // namespace quorrel
