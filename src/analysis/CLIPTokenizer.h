#pragma once

#include "platform/text/Regex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorrel {

// Turns a prompt text into the 77 token ids the CLIP text encoder takes: lower-cased, white
// space collapsed, pre-tokenised by the CLIP pattern, each pre-token mapped byte by byte to
// printable characters and merged by byte-pair ranks from "merges.txt", then looked up in
// "vocab.json". Ids: the start token, at most 75 text ids, the end token, zeros.
//
// Shared by every analysis thread of an engine: `encode` may run on several threads at once.
// Everything but the merge cache is fixed after construction; the cache is guarded by one lock,
// held for a whole merge.
class CLIPTokenizer {
public:
    static constexpr std::int64_t contextLength = 77;

    // Reads both files whole. Throws FileSystemError when one cannot be read, DecodingError when
    // "vocab.json" is not an object of texts to integers (or holds an id outside 32 bits),
    // CorruptFileError when "merges.txt" is not UTF-8 or the vocabulary lacks "<|startoftext|>"
    // or "<|endoftext|>".
    CLIPTokenizer(const std::filesystem::path& vocabURL, const std::filesystem::path& mergesURL);

    // Always exactly `contextLength` ids. Never fails.
    std::vector<std::int32_t> encode(std::string_view text) const;

    std::int64_t startToken() const { return m_startToken; }
    std::int64_t endToken() const { return m_endToken; }
    // The number of pre-tokens merged so far.
    std::size_t cachedCount() const;

    // The pre-tokenising pattern, compiled case-insensitively.
    static constexpr std::string_view patternText =
        R"(<\|startoftext\|>|<\|endoftext\|>|'s|'t|'re|'ve|'m|'ll|'d|[\p{L}]+|[\p{N}]|[^\s\p{L}\p{N}]+)";

private:
    struct Pair {
        std::string a;
        std::string b;
        bool operator==(const Pair&) const = default;
    };
    struct PairHash {
        std::size_t operator()(const Pair& pair) const noexcept;
    };

    // One pre-token (already mapped through the byte table) to its merged pieces.
    std::vector<std::string> bpe(const std::string& token) const;

    std::unordered_map<std::string, std::int64_t> m_encoder;
    std::unordered_map<Pair, std::int64_t, PairHash> m_ranks;
    std::array<std::string, 256> m_byteToUnicode; // each entry one character, in UTF-8
    std::int64_t m_startToken = 0;
    std::int64_t m_endToken = 0;
    mutable std::unordered_map<std::string, std::vector<std::string>> m_cache;
    mutable std::mutex m_cacheLock; // guards m_cache
    Regex m_pattern;
};

} // namespace quorrel
