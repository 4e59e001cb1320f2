/*
 * Computes SHA-1 or SHA-256 incrementally through OpenSSL's EVP interface. The constructor starts
 * a context, update() feeds it and finish() yields the bytes, which hex() can turn into text. A
 * null context marks a digest that was finished or moved from, and both update() and finish() then
 * throw.
 */
#include "platform/system/Digest.h"

#include <openssl/evp.h>

namespace quorrel {
namespace {

// Fetched once per algorithm and kept for the life of the process: fetching takes a lock in
// the library, which parallel hashing should not contend for.
const EVP_MD* algorithmFor(Digest::Algorithm algorithm) {
    // The first call fetches both algorithms, whichever was asked for; a failed fetch stays null
    // and makes each later constructor for that algorithm throw.
    static const EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    static const EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm == Digest::Algorithm::sha1 ? sha1 : sha256;
}

EVP_MD_CTX* context(void* p) {
    return static_cast<EVP_MD_CTX*>(p);
}

} // namespace

Digest::Digest(Algorithm algorithm) {
    const EVP_MD* md = algorithmFor(algorithm);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!md || !ctx || EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // freeing null does nothing.
        EVP_MD_CTX_free(ctx);
        throw DigestError("The digest could not be started.");
    }
    m_context = ctx;
}

Digest::~Digest() {
    EVP_MD_CTX_free(context(m_context));
}

Digest::Digest(Digest&& other) noexcept : m_context(other.m_context) {
    other.m_context = nullptr;
}

Digest& Digest::operator=(Digest&& other) noexcept {
    if (this != &other) {
        EVP_MD_CTX_free(context(m_context));
        m_context = other.m_context;
        other.m_context = nullptr;
    }
    return *this;
}

void Digest::update(const void* bytes, std::size_t count) {
    if (!m_context)
        throw DigestError("The digest is already finished.");
    // Checked after the context, so even an empty update throws once the digest is finished.
    if (count == 0)
        return;
    if (EVP_DigestUpdate(context(m_context), bytes, count) != 1)
        throw DigestError("The digest could not be updated.");
}

std::vector<std::uint8_t> Digest::finish() {
    if (!m_context)
        throw DigestError("The digest is already finished.");
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    int ok = EVP_DigestFinal_ex(context(m_context), out.data(), &length);
    // Freed before the result is checked, so a failed finish also ends the digest.
    EVP_MD_CTX_free(context(m_context));
    m_context = nullptr;
    if (ok != 1)
        throw DigestError("The digest could not be finished.");
    // Shrinks the largest-size buffer to the real length: 20 bytes for SHA-1, 32 for SHA-256.
    out.resize(length);
    return out;
}

std::string Digest::hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first: 0xA7 gives "a7".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace quorrel
