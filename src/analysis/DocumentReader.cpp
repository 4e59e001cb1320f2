#include "analysis/DocumentReader.h"

#include "catalogue/Slug.h"
#include "platform/documents/OfficeMetadata.h"
#include "platform/documents/PdfReader.h"
#include "platform/documents/RichTextReader.h"
#include "platform/files/FileInfo.h"
#include "platform/text/Regex.h"
#include "platform/text/TextFold.h"
#include "platform/text/Unicode.h"
#include "platform/text/UnicodeScan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <unordered_set>

namespace quorrel::DocumentReader {

namespace {

std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    return TextFold::lowercased(ext);
}

bool isTrimmed(char32_t c) {
    switch (c) {
    case U'#':
    case U'*':
    case U'>':
    case U'-':
    case U'=':
    case U'_':
    case U'|':
    case U'"':
    case U'\'':
        return true;
    default:
        return UnicodeScan::isWhiteSpace(c);
    }
}

const Regex& officePrefix() {
    static const auto* regex =
        new Regex("^microsoft (word|powerpoint|excel) - ", Regex::Options{.caseInsensitive = true});
    return *regex;
}

// Trimmed of the trim set, then without an Office application prefix.
std::string cleaned(std::string_view text) {
    std::string out =
        UnicodeScan::encode(UnicodeScan::trimmed(UnicodeScan::decode(text), isTrimmed));
    if (std::optional<Regex::Match> match = officePrefix().find(out);
        match && match->whole.begin == 0)
        out.erase(0, match->whole.end);
    return out;
}

const std::unordered_set<std::string>& junkTitles() {
    static const auto* set = [] {
        auto* titles = new std::unordered_set<std::string>();
        for (const char* title :
             {"untitled", "sans titre", "document", "presentation", "présentation",
              "powerpoint presentation", "slide 1", "book1", "sheet1"})
            titles->insert(Unicode::nfc(title));
        return titles;
    }();
    return *set;
}

std::optional<RichTextReader::Format> richFormat(const std::string& ext) {
    if (ext == "rtf")
        return RichTextReader::Format::rtf;
    if (ext == "doc")
        return RichTextReader::Format::doc;
    if (ext == "docx")
        return RichTextReader::Format::docx;
    if (ext == "odt")
        return RichTextReader::Format::odt;
    return std::nullopt;
}

bool isPlainText(const std::string& ext) {
    static constexpr std::array<std::string_view, 6> plain = {"txt", "md",  "markdown",
                                                              "csv", "tsv", "tex"};
    return std::find(plain.begin(), plain.end(), ext) != plain.end();
}

// The file's opening text, read at `contents` in the format its name's extension gives.
std::optional<std::string> openingText(const std::filesystem::path& file,
                                       const std::filesystem::path& contents) {
    const std::string ext = lowerExtension(file);
    if (ext == "pdf") {
        std::optional<PdfReader::PdfText> pdf = PdfReader::read(contents);
        if (!pdf || !pdf->firstPageText)
            return std::nullopt;
        return UnicodeScan::graphemePrefix(*pdf->firstPageText, richTextCharacters);
    }
    if (isPlainText(ext))
        return readPrefix(contents, plainTextBytes);
    if (std::optional<RichTextReader::Format> format = richFormat(ext)) {
        std::optional<std::string> text =
            RichTextReader::plainText(contents, *format, richTextCharacters);
        if (!text)
            return std::nullopt;
        return UnicodeScan::graphemePrefix(*text, richTextCharacters);
    }
    return std::nullopt;
}

std::optional<std::string> titleAt(const std::filesystem::path& file,
                                   const std::filesystem::path& contents) {
    // A FIFO or device put in the file's place since the scan is never opened.
    const std::optional<RegularFile> regular = RegularFile::open(contents);
    if (!regular)
        return std::nullopt;
    std::vector<std::string> candidates;
    if (lowerExtension(file) == "pdf")
        if (std::optional<PdfReader::PdfText> pdf = PdfReader::read(contents); pdf && pdf->title)
            candidates.push_back(*pdf->title);
    if (std::optional<std::string> indexed = OfficeMetadata::title(contents))
        candidates.push_back(*indexed);
    for (const std::string& candidate : candidates) {
        std::string clean = cleaned(candidate);
        if (!clean.empty() && !isJunkTitle(clean, file))
            return clean;
    }
    return std::nullopt;
}

std::optional<std::string> firstTextAt(const std::filesystem::path& file,
                                       const std::filesystem::path& contents) {
    const std::optional<RegularFile> regular = RegularFile::open(contents);
    if (!regular)
        return std::nullopt;
    std::optional<std::string> text = openingText(file, contents);
    if (!text)
        return std::nullopt;
    for (const std::string& line : UnicodeScan::nonEmptyLines(*text)) {
        std::string clean = cleaned(line);
        if (Slug::words(clean).size() >= 2 &&
            UnicodeScan::graphemeCount(clean) <= maxLineCharacters)
            return clean;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> words(const std::filesystem::path& file, FileGroup group) {
    return words(file, file, group);
}

std::vector<std::string> words(const std::filesystem::path& file,
                               const std::filesystem::path& contents, FileGroup group) {
    std::vector<std::string> chosen = Slug::words(file.stem().string());
    if (group == FileGroup::documents || group == FileGroup::spreadsheets ||
        group == FileGroup::slides) {
        std::vector<std::string> content;
        if (std::optional<std::string> found = titleAt(file, contents)) {
            content = Slug::words(*found);
        } else if (group == FileGroup::documents) {
            if (std::optional<std::string> line = firstTextAt(file, contents))
                content = Slug::words(*line);
        }
        if (content.size() > 1)
            chosen = std::move(content);
    }
    if (chosen.size() > maxWords)
        chosen.resize(maxWords);
    return chosen;
}

std::optional<std::string> title(const std::filesystem::path& file) {
    return titleAt(file, file);
}

std::optional<std::string> firstText(const std::filesystem::path& file) {
    return firstTextAt(file, file);
}

bool isJunkTitle(std::string_view title, const std::filesystem::path& file) {
    // Texts compare by canonical equivalence: both sides in NFC.
    const std::string lower = Unicode::nfc(TextFold::lowercased(title));
    return junkTitles().count(lower) || lower.starts_with("untitled") ||
           lower == Unicode::nfc(TextFold::lowercased(file.stem().string())) ||
           lower == Unicode::nfc(TextFold::lowercased(file.filename().string())) ||
           lower.find('/') != std::string::npos || lower.find('\\') != std::string::npos;
}

std::optional<std::string> readPrefix(const std::filesystem::path& file, std::size_t count) {
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); } // a close error is ignored
    };
    std::unique_ptr<std::FILE, Close> in(std::fopen(file.c_str(), "rb"));
    if (!in)
        return std::nullopt;
    std::string bytes(count, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, count, in.get());
    if (got == 0)
        return std::nullopt;
    bytes.resize(got);
    return UnicodeScan::encode(UnicodeScan::decode(bytes));
}

} // namespace quorrel::DocumentReader
