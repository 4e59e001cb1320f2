/*
 * Builds complete document bytes from plain strings, so that a test can state the text and title
 * it expects to read back. For a PDF, the lines become a drawing stream, which is then wrapped in
 * numbered objects and written out. The XML builders only return strings, which the caller hands
 * to the zip writer under entry names of its choice, and the Word streams go to the OLE writer in
 * the same way. Text is inserted as it is, so characters special to PDF strings or XML must arrive
 * already escaped. The zip and OLE writers throw std::runtime_error when the file cannot be
 * opened.
 */
#pragma once

// Small documents built by the tests: PDFs written by hand, zip packages (docx, odt) written
// with libzip, OLE compound files (doc) written with libgsf.

#include "support/MediaFixtures.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

namespace quorrel::fixtures {

// A one-page PDF whose page draws `content` (font /F1 is Helvetica), with an optional document
// information Title (ASCII). `filter`, when given, names the filter `content` is encoded with
// ("FlateDecode", say).
inline std::string pdfPageBytes(const std::string& content, const std::optional<std::string>& title,
                                const std::string& filter = {}) {
    // An object's number is its index plus one, and references such as 4 0 R are written out by
    // hand, so the order here is fixed. Length counts the bytes of the content alone; endstream
    // follows them directly, so plain drawing operators should end with their own newline.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) +
            (filter.empty() ? std::string() : " /Filter /" + filter) + " >>\nstream\n" + content +
            "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    // Added last, as object 6, so the numbers above keep their meaning and the trailer can find it
    // by the size of the list.
    if (title)
        objects.push_back("<< /Title (" + *title + ") >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because the table needs the byte where it begins.
        // The header line is 9 bytes, so object 1 starts at 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count includes the free entry 0: five objects give 0 6, and a title makes it 0 7.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        // Every entry must be exactly 20 bytes, since readers reach one by multiplying. The space
        // before the newline is part of that length.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    if (title)
        pdf += " /Info " + std::to_string(objects.size()) + " 0 R";
    pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A one-page PDF (Helvetica, one text line per entry, top to bottom) with an optional
// document information Title (ASCII).
inline std::string pdfBytes(const std::vector<std::string>& lines,
                            const std::optional<std::string>& title) {
    // Baselines start at 740 and drop by 18, so the second line sits at 722 and the 43rd would be
    // at -16, below the page. Long lines are not wrapped.
    std::string content = "BT /F1 14 Tf 72 740 Td 18 TL\n";
    for (const std::string& line : lines)
        content += "(" + line + ") Tj T*\n";
    return pdfPageBytes(content + "ET\n", title);
}

inline void writePdf(const std::filesystem::path& file, const std::vector<std::string>& lines,
                     const std::optional<std::string>& title = std::nullopt) {
    writeBytes(file, pdfBytes(lines, title));
}

enum class ZipEntries { deflated, stored };

// A zip archive of the given entries, deflated or (cheaper to write) stored as they are.
inline void writeZip(const std::filesystem::path& file,
                     const std::vector<std::pair<std::string, std::string>>& entries,
                     ZipEntries how = ZipEntries::deflated) {
    int error = 0;
    // Truncating drops the entries of a file already there, so the archive holds just the ones
    // given.
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open failed");
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves the bytes with the caller, and libzip reads them only in zip_close.
        // Binding by reference in the loop matters: a copy made per round would be gone by then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || (how == ZipEntries::stored &&
                          zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                   ZIP_CM_STORE, 0) != 0))
            throw std::runtime_error("zip_file_add failed");
    }
    // Compression and writing happen here, so a full disk or a bad folder shows up at this call
    // and not while entries are added.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
}

inline std::string coreXml(const std::string& title) {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>)" +
           title + "</dc:title><dc:creator>Someone</dc:creator></cp:coreProperties>";
}

// word/document.xml with one paragraph per entry (each entry's text split into two runs).
inline std::string wordXml(const std::vector<std::string>& paragraphs) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
    for (const std::string& p : paragraphs) {
        // "Hello" becomes "He" and "llo", so a reader that treats runs as separate words fails.
        // The cut counts bytes and must not land inside a UTF-8 character or an escaped entity.
        // The preserve attribute keeps a space that ends up at the edge of a run.
        const std::size_t half = p.size() / 2;
        xml += "<w:p><w:r><w:t xml:space=\"preserve\">" + p.substr(0, half) +
               "</w:t></w:r><w:r><w:t xml:space=\"preserve\">" + p.substr(half) +
               "</w:t></w:r></w:p>";
    }
    return xml + "</w:body></w:document>";
}

inline std::string odfContentXml(const std::vector<std::string>& paragraphs) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>)";
    for (const std::string& p : paragraphs)
        xml += "<text:p>" + p + "</text:p>";
    return xml + "</office:text></office:body></office:document-content>";
}

inline std::string odfMetaXml(const std::string& title) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/"><office:meta><dc:title>)" +
           title + "</dc:title></office:meta></office:document-meta>";
}

// An OLE compound file with the given top-level streams and, optionally, summary information
// carrying a Title.
inline void writeOle(const std::filesystem::path& file,
                     const std::vector<std::pair<std::string, std::string>>& streams,
                     const std::optional<std::string>& title = std::nullopt) {
    gsf_init();
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(file.c_str(), &error);
    if (!sink)
        throw std::runtime_error("gsf_output_stdio_new failed");
    // The compound file takes its own reference to the sink, which is why both are released at the
    // end.
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    for (const auto& [name, bytes] : streams) {
        GsfOutput* stream = gsf_outfile_new_child(ole, name.c_str(), FALSE);
        gsf_output_write(stream, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        // Each stream is closed before the compound file, which needs their final sizes for its
        // directory.
        gsf_output_close(stream);
        g_object_unref(stream);
    }
    if (title) {
        GsfDocMetaData* meta = gsf_doc_meta_data_new();
        // g_value_init requires zeroed memory. The metadata takes over both this value and the
        // duplicated name below, so neither is freed here.
        GValue* value = g_new0(GValue, 1);
        g_value_init(value, G_TYPE_STRING);
        g_value_set_string(value, title->c_str());
        gsf_doc_meta_data_insert(meta, g_strdup(GSF_META_NAME_TITLE), value);
        // The control character is part of the stream's standard name; readers look for it exactly
        // so.
        GsfOutput* stream = gsf_outfile_new_child(ole, "\005SummaryInformation", FALSE);
        gsf_doc_meta_data_write_to_msole(meta, stream, FALSE);
        gsf_output_close(stream);
        g_object_unref(stream);
        g_object_unref(meta);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole); // closing the compound file closed the sink too
    g_object_unref(sink);
}

// The streams of a minimal Word 97 document holding `text` (Windows-1252, "\r" ends a
// paragraph) in one compressed piece.
inline std::vector<std::pair<std::string, std::string>> wordDocStreams(const std::string& text) {
    // The header fills the first 1024 bytes and the text is appended after it, so the piece offset
    // below must change along with this size.
    std::string word(1024, '\0');
    // Little-endian, low byte first: 0xA5EC is stored as EC A5.
    auto put16 = [](std::string& b, std::size_t at, std::uint16_t v) {
        b[at] = static_cast<char>(v & 0xff);
        b[at + 1] = static_cast<char>(v >> 8);
    };
    auto put32 = [&](std::string& b, std::size_t at, std::uint32_t v) {
        put16(b, at, static_cast<std::uint16_t>(v & 0xffff));
        put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
    };
    put16(word, 0, 0xA5EC);
    put16(word, 2, 0x00C1);
    put16(word, 0x0A, 0x0200);                                     // the table stream is 1Table
    // Each count fixes where the next block starts: 14 two-byte values from 34 end at 62, 22
    // four-byte values from 64 end at 152, and 93 eight-byte pairs from 154 end at 898, inside the
    // header.
    put16(word, 32, 14);                                           // csw
    put16(word, 62, 22);                                           // cslw
    put32(word, 64 + 12, static_cast<std::uint32_t>(text.size())); // ccpText
    put16(word, 152, 93);                                          // cbRgFcLcb
    std::string table;
    table += '\x02';
    // Two character positions, 0 and the text length, take 8 bytes, and the single piece
    // descriptor takes the other 8. Windows-1252 uses one byte per character, so the byte size
    // serves as the character count.
    std::string plc(16, '\0');
    put32(plc, 0, 0);
    put32(plc, 4, static_cast<std::uint32_t>(text.size()));
    // A compressed piece stores twice its byte offset with bit 30 set, so 1024 becomes 0x40000800.
    // The offset sits two bytes into the descriptor.
    put32(plc, 8 + 2, (1024u * 2) | 0x40000000u); // compressed piece at byte 1024
    std::string lcb(4, '\0');
    put32(lcb, 0, static_cast<std::uint32_t>(plc.size()));
    table += lcb + plc;
    // Pair 33 lies at byte 418 and gives the place and length of the piece table: offset 0, and 1
    // + 4 + 16 = 21 bytes.
    put32(word, 154 + 33 * 8, 0);                                            // fcClx
    put32(word, 154 + 33 * 8 + 4, static_cast<std::uint32_t>(table.size())); // lcbClx
    word += text;
    return {{"WordDocument", word}, {"1Table", table}};
}

} // namespace quorrel::fixtures
