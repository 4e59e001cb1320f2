#pragma once

#include "platform/Error.h"

#include <sys/types.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// A failed file-system call. what() is the sentence shown to the user; code() is the errno.
class FileSystemError : public Error {
public:
    FileSystemError(int code, std::string_view operation, const std::filesystem::path& path);
    FileSystemError(int code, const std::string& sentence) : Error(sentence), m_code(code) {}
    int code() const { return m_code; }
    Code diagnosticCode() const noexcept override { return {"errno", m_code}; }

private:
    int m_code;
};

// What stat(2) or lstat(2) says about one place.
struct FileStatus {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    nlink_t links = 0;
    timespec accessed{};
    timespec modified{};

    bool isRegular() const;
    bool isFolder() const;
    bool isSymlink() const;
    // The same file: same device and same inode.
    bool sameFile(const FileStatus& other) const {
        return device == other.device && inode == other.inode;
    }
};

// What a source must still be when it is placed: the file a scan saw. A zero device or inode
// is not known and matches any.
struct SourceIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool folder = false; // a folder (a package) rather than a regular file

    bool matches(const FileStatus& status) const;
};

// The error of a placement whose source is no longer the file the scan saw.
constexpr int sourceChanged = ESTALE;

// One child of a folder. `type` is a d_type value (DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN...).
struct FolderEntry {
    std::string name;
    unsigned char type = 0;
};

// What statvfs(2) and access(2) say about a volume's top folder.
struct VolumeStatus {
    bool readOnly = false;
    bool writable = false;
};

// The one seam through which the organizer touches the disk. Every call returns 0 or an errno
// and never throws, so a test implementation can fail any single step (EXDEV, EEXIST, ENOSPC,
// EACCES, EPERM...) where the real call could never be made to fail, for example as root.
// Nothing here ever replaces an existing file, except `replace`, which atomically swaps a
// freshly written temporary in for a record of our own.
// Each call is independent; one object may be used from several threads when its
// implementation allows it (the real one does).
class FileOps {
public:
    virtual ~FileOps() = default;

    // The process's real file system.
    static FileOps& real();

    // stat(2) when `follow`, else lstat(2).
    virtual int status(const std::filesystem::path& path, FileStatus& out, bool follow) = 0;
    virtual int volumeStatus(const std::filesystem::path& path, VolumeStatus& out) = 0;
    // mkdir(2) with mode 0777 (less the umask); EEXIST when anything is there.
    virtual int makeFolder(const std::filesystem::path& path) = 0;
    // unlink(2) of a file or symbolic link; rmdir(2) of an empty folder.
    virtual int removeFile(const std::filesystem::path& path) = 0;
    virtual int removeFolder(const std::filesystem::path& path) = 0;
    // linkat(2) with AT_SYMLINK_FOLLOW: a symbolic source links its target.
    virtual int hardLink(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // renameat2(2) with RENAME_NOREPLACE: EEXIST when the destination exists.
    virtual int move(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // rename(2): only for swapping a temporary of ours in for a record of ours.
    virtual int replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    virtual int readLink(const std::filesystem::path& path, std::string& target) = 0;
    virtual int makeSymlink(const std::string& target, const std::filesystem::path& path) = 0;
    // realpath(3): the absolute path with ".", ".." and symbolic links resolved.
    virtual int resolve(const std::filesystem::path& path, std::filesystem::path& out) = 0;
    // The direct children, "." and ".." left out, in the order the file system gives them.
    virtual int listFolder(const std::filesystem::path& path, std::vector<FolderEntry>& out) = 0;

    // Descriptors. `openRead` never blocks (a FIFO opens without waiting for a writer, and the
    // caller then refuses it as not regular) and never follows a final symbolic link unless
    // `follow`;
    // `createExclusive` is O_CREAT|O_EXCL|O_NOFOLLOW with the given mode.
    virtual int openRead(const std::filesystem::path& path, int& fd, bool follow) = 0;
    virtual int createExclusive(const std::filesystem::path& path, mode_t mode, int& fd) = 0;
    virtual int statusOf(int fd, FileStatus& out) = 0;
    // ioctl(FICLONE): the whole of `from` shares its blocks with the empty file `to`.
    virtual int clone(int from, int to) = 0;
    // Copies up to `max` bytes at the current offsets (copy_file_range(2), falling back to
    // read and write where the kernel cannot); `copied` 0 means the end of `from`.
    virtual int copyChunk(int from, int to, std::size_t max, std::size_t& copied) = 0;
    virtual int read(int fd, void* buffer, std::size_t size, std::size_t& got) = 0;
    // Writes all of the bytes or fails.
    virtual int write(int fd, const void* data, std::size_t size) = 0;
    // fchmod(2) and futimens(2).
    virtual int setModeAndTimes(int fd, mode_t mode, timespec accessed, timespec modified) = 0;
    virtual int close(int fd) = 0;

    // Calls on one entry `name` of the folder open as `at` (or on the path `name` with
    // AT_FDCWD), so that they act in that very folder even when a path to it has been swapped
    // meanwhile. None follows a symbolic link at `name`.
    // openat(2) with O_DIRECTORY, and O_NOFOLLOW unless `follow` (a root its owner named).
    virtual int openFolder(int at, const std::string& name, bool follow, int& fd) = 0;
    // fstatat(2) with AT_SYMLINK_NOFOLLOW.
    virtual int statusAt(int at, const std::string& name, FileStatus& out) = 0;
    // The children of the folder open as `fd`, as `listFolder` gives them.
    virtual int listFolderOf(int fd, std::vector<FolderEntry>& out) = 0;
    // mkdirat(2) with mode 0777 (less the umask).
    virtual int makeFolderAt(int at, const std::string& name) = 0;
    // unlinkat(2) of a file or symbolic link, or with AT_REMOVEDIR of an empty folder.
    virtual int removeAt(int at, const std::string& name, bool folder) = 0;
    // linkat(2) of `from` (a symbolic link followed, as `hardLink`) to `name` in `at`.
    virtual int linkAt(const std::filesystem::path& from, int at, const std::string& name) = 0;
    // renameat2(2) with RENAME_NOREPLACE.
    virtual int moveAt(int fromAt, const std::string& from, int toAt, const std::string& to) = 0;
    // As `openRead` without following, and `createExclusive`, inside `at`.
    virtual int openReadAt(int at, const std::string& name, int& fd) = 0;
    virtual int createExclusiveAt(int at, const std::string& name, mode_t mode, int& fd) = 0;
    virtual int readLinkAt(int at, const std::string& name, std::string& target) = 0;
    virtual int makeSymlinkAt(const std::string& target, int at, const std::string& name) = 0;
};

// Operations built from the seam's steps, shared by every writer. They throw FileSystemError
// unless they say otherwise, and clean up after themselves: a failed copy or clone leaves no
// file (or folder) of its own behind.
namespace FileSystem {

// True when anything (also a dangling symbolic link) is at the path.
bool exists(FileOps& fs, const std::filesystem::path& path);

// Creates the folder and any missing parents; a folder already there is fine.
int createFolders(FileOps& fs, const std::filesystem::path& path);

// A copy-on-write clone of a regular file (or, for a folder, of its whole tree) at a new path.
// Mode and times are kept.
int cloneItem(FileOps& fs, const std::filesystem::path& from, const std::filesystem::path& to);

// An ordinary copy of a regular file (or of a folder's whole tree), mode and times kept.
int copyItem(FileOps& fs, const std::filesystem::path& from, const std::filesystem::path& to);

// A clone where the file system can make one, else a copy, into one exclusively created file
// (per file of a folder's tree). `cloned` tells whether every file was cloned. With `expected`,
// the source (a final symbolic link followed) must still be that file, checked on the open
// descriptor for a regular file, else nothing is made and the result is `sourceChanged`.
int cloneOrCopyItem(FileOps& fs, const std::filesystem::path& from, const std::filesystem::path& to,
                    bool& cloned, const SourceIdentity* expected = nullptr);

// The same, placing the item as the entry `name` of the folder open as `at`; the source's
// folders are entered by descriptor, never through a symbolic link inside it.
int cloneOrCopyItemAt(FileOps& fs, const std::filesystem::path& from, int at,
                      const std::string& name, bool& cloned,
                      const SourceIdentity* expected = nullptr);

// Byte-for-byte equality of two items, folders compared recursively (same names, same kinds,
// equal files, equal link targets). Any failure to read counts as different.
bool sameContents(FileOps& fs, const std::filesystem::path& a, const std::filesystem::path& b);
// The same for entry `a` of the folder open as `atA` and entry `b` of `atB` (AT_FDCWD: paths),
// folders entered by descriptor.
bool sameContentsAt(FileOps& fs, int atA, const std::string& a, int atB, const std::string& b);

// Removes a file, or a folder with everything inside it; symbolic links are removed, never
// followed. ENOENT when nothing is there; a child that vanishes meanwhile counts as removed.
int removeItem(FileOps& fs, const std::filesystem::path& path);
// The same for the entry `name` of the folder open as `at`, walking the tree by descriptor.
int removeItemAt(FileOps& fs, int at, const std::string& name);

// The whole content of a regular file. A file of more than `limit` bytes is not read: the
// result is EFBIG (also when it grows past the limit while it is read).
int readFile(FileOps& fs, const std::filesystem::path& path, std::string& out,
             std::size_t limit = SIZE_MAX);

// Writes the bytes to a new temporary beside `path` and renames it over `path`, so a reader
// sees either the old or the new file, never part of one (no fsync: the rename is what makes it
// atomic, as with the platform's atomic writes). The temporary is removed when any step fails.
int writeAtomically(FileOps& fs, const std::filesystem::path& path, std::string_view bytes);

// Holds `size` bytes of the disk, and an inode, in a new temporary beside `path` (named as
// `writeAtomically` names its temporaries, so readers and undo know it for one), for a later
// write that must not fail for want of room: removing `reserved` just before that write gives
// both back. Nothing is left behind when it fails.
int reserveBeside(FileOps& fs, const std::filesystem::path& path, std::size_t size,
                  std::filesystem::path& reserved);

// Whether `entry` is the name of a temporary that `writeAtomically` makes beside the file named
// `name` (name + ".tmp-" + process id + "-" + counter), left behind when it was stopped before its
// rename.
bool isTemporaryOf(std::string_view entry, std::string_view name);

// Throws FileSystemError(code, operation, path) when code is not 0.
void check(int code, std::string_view operation, const std::filesystem::path& path);

} // namespace FileSystem
} // namespace quorrel
