/*
 * Loads a vocabulary and a ranked merge list, and uses them to turn text into a row of token ids
 * of fixed length. `encode` cleans the text, cuts it with the pattern and spells each cut through
 * the byte table. `bpe` then joins those characters into the pieces that the vocabulary is asked
 * for. The constructor fills the tables once and they are only read afterwards; the merge cache is
 * the one thing that changes later, and it is touched only under its lock.
 */
#include "analysis/CLIPTokenizer.h"

#include "catalogue/Json.h"
#include "platform/CorruptFileError.h"
#include "platform/files/FileSystem.h"
#include "platform/text/TextFold.h"
#include "platform/text/Unicode.h"
#include "platform/text/UnicodeScan.h"

#include <limits>

namespace quorrel {

// Stops the build when an edit changes the length of the pattern, since other cuts would lead to
// other ids.
static_assert(CLIPTokenizer::patternText.size() == 91);

namespace {

std::string readWhole(const std::filesystem::path& file) {
    std::string bytes;
    FileSystem::check(FileSystem::readFile(FileOps::real(), file, bytes), "read", file);
    return bytes;
}

// Cuts at `separator`, dropping empty parts.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // The parts are views into `text`, so the caller must keep that string alive while it uses
    // them.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further separator `find` gives npos, which is clamped to the end. `start` then
        // becomes size + 1 and the loop stops. "a  b" cut at blanks gives "a" and "b".
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// GPT-2's byte-level table: printable bytes stand for themselves, the 68 others take the code
// points from U+0100 on, in byte order.
std::array<std::string, 256> byteTable() {
    std::array<std::string, 256> table;
    char32_t next = 256;
    for (int b = 0; b < 256; ++b) {
        // The blank, byte 32, is the 33rd unprintable byte and so becomes U+0120. The last one,
        // byte 173, becomes U+0143.
        const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || b >= 174;
        const char32_t c = printable ? static_cast<char32_t>(b) : next++;
        table[b] = UnicodeScan::encode(std::u32string(1, c));
    }
    return table;
}

} // namespace

// The second hash is mixed with shifted copies of the first, so that swapping the two halves
// normally gives another hash.
std::size_t CLIPTokenizer::PairHash::operator()(const Pair& pair) const noexcept {
    const std::size_t h = std::hash<std::string>{}(pair.a);
    return h ^ (std::hash<std::string>{}(pair.b) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

CLIPTokenizer::CLIPTokenizer(const std::filesystem::path& vocabURL,
                             const std::filesystem::path& mergesURL)
    : m_pattern(patternText, Regex::Options{.caseInsensitive = true}) {
    const Json::Value vocab = Json::parse(readWhole(vocabURL));
    for (const auto& [token, id] : Json::object(vocab, "vocab.json").items()) {
        // The range test below is what lets `encode` narrow the stored 64-bit ids to 32 bits
        // without loss.
        const std::int64_t value = Json::integer(id, token);
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            throw DecodingError("The token id of " + token + " does not fit in 32 bits.");
        }
        m_encoder.emplace(token, value);
    }

    const std::string merges = readWhole(mergesURL);
    if (!Unicode::isValidUtf8(merges)) {
        throw CorruptFileError("The file “" + mergesURL.filename().string() +
                               "” couldn’t be opened using text encoding Unicode (UTF-8).");
    }
    const auto lines = split(merges, '\n');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto parts = split(lines[i], ' ');
        if (parts.size() == 2) {
            m_ranks[Pair{std::string(parts[0]), std::string(parts[1])}] =
                static_cast<std::int64_t>(i - 1);
        }
    }

    m_byteToUnicode = byteTable();
    const auto start = m_encoder.find("<|startoftext|>");
    const auto end = m_encoder.find("<|endoftext|>");
    if (start == m_encoder.end() || end == m_encoder.end()) {
        throw CorruptFileError();
    }
    m_startToken = start->second;
    m_endToken = end->second;
}

std::size_t CLIPTokenizer::cachedCount() const {
    std::lock_guard lock(m_cacheLock);
    return m_cache.size();
}

std::vector<std::string> CLIPTokenizer::bpe(const std::string& token) const {
    std::lock_guard lock(m_cacheLock);
    if (const auto hit = m_cache.find(token); hit != m_cache.end()) {
        return hit->second;
    }
    // Split by character and not by byte, because the byte table's entries from U+0080 on take two
    // bytes in UTF-8.
    const std::u32string characters = UnicodeScan::decode(token);
    if (characters.empty()) {
        return {};
    }
    std::vector<std::string> word;
    for (const char32_t c : characters) {
        word.push_back(UnicodeScan::encode(std::u32string(1, c)));
    }
    // Marks the end of the word, so a piece that closes a word differs from the same letters
    // inside one.
    word.back() += "</w>";

    // Each round joins the pair with the lowest rank, until no neighbours are ranked. With (a,
    // t</w>) at 0 and (c, at</w>) at 1, "cat" goes from c, a, t</w> to c, at</w> and then to
    // cat</w>.
    while (word.size() > 1) {
        const Pair* best = nullptr;
        std::int64_t bestRank = 0;
        Pair probe;
        for (std::size_t i = 0; i + 1 < word.size(); ++i) {
            probe.a = word[i];
            probe.b = word[i + 1];
            const auto it = m_ranks.find(probe);
            if (it != m_ranks.end() && (!best || it->second < bestRank)) {
                // Points at the key in the rank table, not at `probe`, which the next step of the
                // loop overwrites.
                best = &it->first;
                bestRank = it->second;
            }
        }
        if (!best) {
            break;
        }
        std::vector<std::string> merged;
        merged.reserve(word.size());
        for (std::size_t j = 0; j < word.size();) {
            // Joins every occurrence from left to right without overlap: for the pair (a, a), the
            // pieces a, a, a become aa, a.
            if (j + 1 < word.size() && word[j] == best->a && word[j + 1] == best->b) {
                merged.push_back(word[j] + word[j + 1]);
                j += 2;
            } else {
                merged.push_back(word[j]);
                ++j;
            }
        }
        word = std::move(merged);
    }
    m_cache.emplace(token, word);
    return word;
}

std::vector<std::int32_t> CLIPTokenizer::encode(std::string_view text) const {
    // Lower-cased, cut at white space, joined with single blanks.
    const std::u32string lower = UnicodeScan::decode(TextFold::lowercased(text));
    std::u32string cleaned;
    std::size_t i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && UnicodeScan::isWhiteSpace(lower[i])) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < lower.size() && !UnicodeScan::isWhiteSpace(lower[i])) {
            ++i;
        }
        // White space at the end of the text leaves an empty run here, which must not add a blank.
        if (i > begin) {
            if (!cleaned.empty()) {
                cleaned += U' ';
            }
            cleaned.append(lower, begin, i - begin);
        }
    }
    const std::string utf8 = UnicodeScan::encode(cleaned);

    std::vector<std::int32_t> ids{static_cast<std::int32_t>(m_startToken)};
    for (const auto& match : m_pattern.findAll(utf8)) {
        std::string token;
        for (const char byte : match.text(utf8)) {
            // Plain char may be signed, so without the cast a byte from 0x80 up could index before
            // the table.
            token += m_byteToUnicode[static_cast<unsigned char>(byte)];
        }
        for (const auto& piece : bpe(token)) {
            // A piece that the vocabulary lacks is left out without an error.
            if (const auto id = m_encoder.find(piece); id != m_encoder.end()) {
                ids.push_back(static_cast<std::int32_t>(id->second));
            }
        }
    }
    // Leaves one place for the end token: 80 ids are cut to 76 and the end token becomes the 77th.
    // A short text of 5 ids gets the end token and then 71 zeros.
    if (ids.size() >= static_cast<std::size_t>(contextLength)) {
        ids.resize(contextLength - 1);
    }
    ids.push_back(static_cast<std::int32_t>(m_endToken));
    ids.resize(contextLength, 0);
    return ids;
}

} // namespace quorrel
