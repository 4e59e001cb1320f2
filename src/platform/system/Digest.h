#pragma once

#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorrel {

// The digest library failed (it never does for well-formed calls; out of memory at worst).
class DigestError : public Error {
public:
    using Error::Error;
};

// An incremental message digest over OpenSSL's EVP interface. Feed bytes with `update` in any
// number of pieces, then `finish` once; a finished digest refuses further use. One instance
// belongs to one thread at a time; separate instances may run in parallel.
class Digest {
public:
    enum class Algorithm { sha1, sha256 };

    explicit Digest(Algorithm algorithm);
    ~Digest();
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void update(const void* bytes, std::size_t count);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

    // The raw digest: 20 bytes for SHA-1, 32 for SHA-256.
    std::vector<std::uint8_t> finish();
    // The digest as lower-case hexadecimal digits, two per byte, without separators.
    std::string finishHex() { return hex(finish()); }

    static std::string hex(const std::vector<std::uint8_t>& bytes);

private:
    void* m_context = nullptr; // EVP_MD_CTX*
};

class Sha1 : public Digest {
public:
    Sha1() : Digest(Algorithm::sha1) {}
    // The hexadecimal SHA-1 of one whole text.
    static std::string hexOf(std::string_view bytes) {
        Sha1 d;
        d.update(bytes);
        return d.finishHex();
    }
};

class Sha256 : public Digest {
public:
    Sha256() : Digest(Algorithm::sha256) {}
    // The hexadecimal SHA-256 of one whole text.
    static std::string hexOf(std::string_view bytes) {
        Sha256 d;
        d.update(bytes);
        return d.finishHex();
    }
};

} // namespace quorrel
