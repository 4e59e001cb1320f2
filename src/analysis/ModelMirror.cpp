#include "analysis/ModelMirror.h"

#include "analysis/ModelStoreError.h"
#include "platform/files/FileSystem.h"
#include "platform/system/Digest.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace quorrel::ModelMirror {
namespace {

constexpr std::string_view fileScheme = "file://";
constexpr std::string_view httpsScheme = "https://";
constexpr std::string_view loopbackHttp = "http://127.0.0.1";

// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string decodePercent(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string hex(text.substr(i + 1, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() == 2 && end == hex.c_str() + 2) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::string fromEnvironment() {
    const char* value = std::getenv(environmentVariable);
    return value ? value : "";
}

std::string relativeName(std::string_view url) {
    const auto query = url.find_first_of("?#");
    if (query != std::string_view::npos)
        url = url.substr(0, query);
    constexpr std::string_view resolve = "/resolve/";
    if (const auto at = url.find(resolve); at != std::string_view::npos) {
        const auto revisionEnd = url.find('/', at + resolve.size());
        if (revisionEnd != std::string_view::npos && revisionEnd + 1 < url.size())
            return std::string(url.substr(revisionEnd + 1));
    }
    const auto slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool isLocal(std::string_view mirror) {
    if (mirror.starts_with(fileScheme) || mirror.starts_with("/"))
        return true;
    if (mirror.starts_with(httpsScheme) || mirror.starts_with(loopbackHttp))
        return false;
    throw MirrorError("The model mirror must be a folder or an https address.");
}

std::filesystem::path folder(std::string_view mirror) {
    if (mirror.starts_with(fileScheme)) {
        // file:///path or file://localhost/path
        std::string_view rest = mirror.substr(fileScheme.size());
        if (rest.starts_with("localhost/"))
            rest.remove_prefix(std::string_view("localhost").size());
        if (!rest.starts_with("/"))
            throw MirrorError("The model mirror must be a folder or an https address.");
        return decodePercent(rest);
    }
    return std::filesystem::path(mirror);
}

std::string address(std::string_view mirror, std::string_view url) {
    std::string base(mirror);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + relativeName(url);
}

void copy(const ModelFile& file, const std::filesystem::path& source,
          const std::filesystem::path& part, const std::function<void(std::int64_t)>& progress) {
    Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        throw FileSystemError(errno, "open", source);
    Descriptor out{
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (out.fd < 0)
        throw FileSystemError(errno, "create", part);
    Sha256 hasher;
    std::vector<char> buffer(1 << 20);
    std::int64_t written = 0;
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemError(errno, "read", source);
        }
        if (got == 0)
            break;
        if (written + got > file.size)
            throw ModelStoreError::checksumMismatch(file.path);
        hasher.update(buffer.data(), static_cast<std::size_t>(got));
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                throw FileSystemError(errno, "write", part);
            }
            done += put;
        }
        written += got;
        if (progress)
            progress(written);
    }
    if (::fsync(out.fd) != 0)
        throw FileSystemError(errno, "write", part);
    if (written != file.size || hasher.finishHex() != file.sha256)
        throw ModelStoreError::checksumMismatch(file.path);
}

} // namespace quorrel::ModelMirror
