// fuzz-seeds OUTPUT: writes the starting corpus of every fuzz target into OUTPUT/<target>/,
// generated with the test fixtures' own writers so that no binary sample is kept in the tree.

#include "catalogue/ScanFixtures.h"
#include "fuzz/FuzzInput.h"
#include "organizer/RunRecord.h"
#include "organizer/SortRun.h"
#include "platform/documents/OleStorage.h"
#include "support/DocumentFixtures.h"

#include <cstdio>
#include <map>

using namespace quorrel;
namespace fs = std::filesystem;

namespace {

// Stores seeds as root/target/seed-N. Each target has its own counter, so the order of the calls
// for a target decides which sample gets which number.
class Corpus {
public:
    explicit Corpus(fs::path root) : m_root(std::move(root)) {}
    // A target not seen before starts at 0 in the map and the counter is raised before use, so its
    // first file is "seed-1".
    void add(const std::string& target, const std::string& bytes) {
        const fs::path folder = m_root / target;
        fs::create_directories(folder);
        fuzz::writeFile(folder / ("seed-" + std::to_string(++m_count[target])), bytes);
    }
    // A file that does not exist is passed over without a message and uses up no number. The
    // prefix goes in front of the file's bytes, for targets that read a leading selector byte.
    void addFile(const std::string& target, const fs::path& file, const std::string& prefix = "") {
        if (fs::exists(file))
            add(target, prefix + fixtures::readBytes(file));
    }

private:
    fs::path m_root;
    std::map<std::string, int> m_count;
};

// Goes through one scratch file, "seed.zip", which each call writes anew. The bytes are read back
// before returning, so an earlier result does not depend on that file.
std::string zipBytes(const fs::path& scratch,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    const fs::path file = scratch / "seed.zip";
    fixtures::writeZip(file, entries);
    return fixtures::readBytes(file);
}

// Seeds for the document readers. The Word and OpenDocument texts made here are used again further
// down as entries of whole packages.
void documents(Corpus& corpus, const fs::path& scratch) {
    const std::string word = fixtures::wordXml({"Opening paragraph words", "second one"});
    corpus.add("docx_text", word);
    // Hand-written for what plain paragraphs lack: tabs, breaks, deleted text, a field
    // instruction, an empty drawing and a paragraph inside a table cell.
    corpus.add("docx_text",
               R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="w"><w:body><w:p><w:r>)"
               R"(<w:t>Tab</w:t><w:tab/><w:t>after</w:t><w:br/><w:cr/><w:delText>gone</w:delText>)"
               R"(<w:instrText>PAGE</w:instrText><w:drawing/></w:r></w:p><w:tbl><w:tr><w:tc><w:p>)"
               R"(<w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:body></w:document>)");

    const std::string content = fixtures::odfContentXml(
        {"Odf<text:s text:c=\"3\"/>paragraph <text:span>words</text:span>",
         "tab<text:tab/>break<text:line-break/><text:note-citation>1</text:note-citation>"});
    corpus.add("odt_text", content);
    // Has paragraphs in places other than the running text: under tracked changes, in a list item,
    // and in an annotation nested inside another paragraph.
    corpus.add(
        "odt_text",
        R"(<office:document-content xmlns:office="o" xmlns:text="t"><office:body>)"
        R"(<office:text><text:tracked-changes><text:p>old</text:p></text:tracked-changes>)"
        R"(<text:h>Heading</text:h><text:list><text:list-item><text:p>item)"
        R"(<office:annotation><text:p>note</text:p></office:annotation></text:p>)"
        R"(</text:list-item></text:list></office:text></office:body></office:document-content>)");

    const auto doc = fixtures::wordDocStreams("Legacy document words\rsecond\r");
    // Only the first two streams are joined, in this order; the first is also what the OLE file
    // below stores as "WordDocument".
    corpus.add("doc_text", fuzz::join({doc[0].second, doc[1].second}));

    for (const char* rtf :
         {R"({\rtf1\ansi\ansicpg1252\uc1{\fonttbl{\f0 Arial;}}{\*\generator x;})"
          R"(\f0 Caf\'e9 \u8364? {\b bold} text\par \bin3 abc line two\par})",
          R"({\rtf1\ansi\ansicpg932{\info{\title T}}{\stylesheet{\s0 Normal;}}\'82\'a0)"
          R"(\tab x\line y\~z\_\emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet)"
          R"({\field{\*\fldinst PAGE}{\fldrslt 1}}{\pict\pngblip 0123}\cell\row\sect\page})",
          R"({\rtf1\uc2\u-3913??{\header h}{\footnote f}\par\uc0\u26085 end\*})"})
        corpus.add("rtf_text", rtf);

    // The leading letter is the selector that the office_title target switches on; it is not part
    // of the XML.
    corpus.add("office_title", "x" + fixtures::coreXml("Package Title"));
    corpus.add("office_title", "o" + fixtures::odfMetaXml("Odf <![CDATA[Title]]> text"));
    const fs::path ole = scratch / "title.doc";
    fixtures::writeOle(ole, {{"WordDocument", doc[0].second}}, std::string("Ole Title"));
    // The target wraps an 's' input in an OLE file itself, so the bare stream is needed here, not
    // the compound file. If the stream cannot be read back, this seed is left out.
    if (auto summary = OleStorage::readStream(ole, "\005SummaryInformation", 1 << 20))
        corpus.add("office_title", "s" + *summary);
    // '-' matches no case in the target's switch, so the bytes after it are written out unchanged
    // as the file.
    corpus.add("office_title", "-" + fixtures::readBytes(ole));
    corpus.add("office_title",
               "-" + zipBytes(scratch, {{"docProps/core.xml", fixtures::coreXml("Zip Title")},
                                        {"word/document.xml", word}}));

    // Uses the three entry names the zip_entry target asks for. The content text is longer than
    // that target's caps of 0 and 64 bytes, while the 100000 bytes of "meta.xml" fit under its 16
    // MiB cap.
    corpus.add("zip_entry", zipBytes(scratch, {{"content.xml", content},
                                               {"word/document.xml", word},
                                               {"meta.xml", std::string(100000, 'm')}}));
    // An empty entry is the one size that fits even a cap of 0.
    corpus.add("zip_entry", zipBytes(scratch, {{"content.xml", ""}}));
    corpus.add("zip_entry", zipBytes(scratch, {}));

    corpus.add("pdf", fixtures::pdfBytes({"First line of the page", "Second line"},
                                         std::string("A Title")));
    corpus.add("pdf", fixtures::pdfBytes({"Only text"}, std::nullopt));
    // A page without lines, and a title in PDF octal escapes: \376\377 is the UTF-16 big-endian
    // byte order mark, and \000T\000i then spells "Ti".
    corpus.add("pdf", fixtures::pdfBytes({}, std::string("\\376\\377\\000T\\000i")));
}

// Seeds for image_metadata, each with a leading letter: 'h' for the HEIC file, 'j' for the others.
// The same facts are given once as Exif and once as XMP tags.
void pictures(Corpus& corpus, const fs::path& scratch) {
    testing::Tags tags;
    // The two dates lie one second apart, so a result shows which of the tags it came from.
    tags.exif = {{"Exif.Photo.DateTimeOriginal", "2023:04:05 06:07:08"},
                 {"Exif.Image.DateTime", "2023:04:05 06:07:09"},
                 {"Exif.Image.Make", "Maker"},
                 {"Exif.Photo.UserComment", "Screenshot"}};
    testing::Tags xmp;
    xmp.xmp = {{"Xmp.exif.DateTimeOriginal", "2023-04-05T06:07:08+02:00"},
               {"Xmp.tiff.Make", "Maker"},
               {"Xmp.exif.UserComment", "Screenshot"}};
    corpus.add("image_metadata", "j" + testing::jpeg(640, 480, tags));
    corpus.add("image_metadata", "j" + testing::png(1170, 2532, xmp));
    // Formats that the fixtures fail to write are skipped, here and in the loop below, so the
    // number of picture seeds can differ between machines.
    if (testing::writeHeif(scratch / "seed.heic", 16, 16, tags))
        corpus.addFile("image_metadata", scratch / "seed.heic", "h");
    const RgbaImage picture = fixtures::solidImage(8, 8, 0x336699ff);
    for (const char* ext : {"tif", "webp", "gif"}) {
        const fs::path file = scratch / (std::string("seed.") + ext);
        if (fixtures::saveImage(picture, file, 6))
            corpus.addFile("image_metadata", file, "j");
    }
}

void records(Corpus& corpus) {
    // Dereferences the parse result without a test, so it may be given only literals that are
    // valid ISO 8601 dates.
    const auto at = [](const char* iso) {
        return *Dates::parseIso8601(iso);
    };
    SortRun run;
    run.createdAt = at("2024-06-01T12:00:00Z");
    run.sources = {"/home/u/Pictures", "/home/u/My Videos"};
    run.output = "/home/u/Quorrel/2024-06-01 14.00";
    run.notes = {"2 files were over the limit."};
    // The sparse record: no label, hints or note. The one after it fills those in and has a custom
    // category with a slash in its name.
    SortedFile plain(3, "/home/u/Pictures/IMG_0001.JPG", 1234567, MediaKind::photo,
                     at("2024-05-06T07:08:09Z"), Category::theme(Theme::travel), {"beach"});
    plain.relativePath = "Travel/Travel_01_beach.jpg";
    plain.link = SortedFile::LinkKind::hardLink;
    SortedFile full(9, "/home/u/Videos/clip one.mov", 42, MediaKind::video,
                    at("2023-01-02T03:04:05Z"), Category::custom("Trips 2023/2024"), {"talk"},
                    Label{"Talking head", {"talk"}, Label::Source::vlm, "raw reply", "talking"},
                    VideoHints{true, "hello", "en", 3, 0.125, "SALE"}, 3);
    full.relativePath = "Talking head/Talking-head_01_talk.mov";
    full.link = SortedFile::LinkKind::skipped;
    full.note = "Could not link or copy this file. It was left where it is.";
    run.files = {plain, full};
    corpus.add("run_record", RunRecord::encode(run));
    // The same run is encoded a second time. It keeps the sources, output and notes from above but
    // has the optional settings filled and an empty file list.
    run.model = "clip";
    run.keepNames = true;
    run.mode = SortMode::precise;
    run.files = {};
    corpus.add("run_record", RunRecord::encode(run));
}

void models(Corpus& corpus) {
    // This local variable shares its name with the namespace. `fixtures::readBytes` below still
    // finds the namespace, because a name before `::` is never looked up as a variable.
    const fs::path fixtures = QUORREL_FIXTURES_DIR;
    corpus.addFile("model_manifest", fs::path(QUORREL_RESOURCES_DIR) / "models.json");
    corpus.addFile("safetensors", fixtures / "clip/tiny.mlpackage/model.safetensors");
    // The offsets must agree with type and shape: two F32 take 8 bytes, two F16 take 4, two BF16
    // take 4 and one I64 takes 8. The ranges follow each other without gaps up to 24.
    std::string header = R"({"__metadata__":{"format":"pt"},)"
                         R"("a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]},)"
                         R"("b":{"dtype":"F16","shape":[1,2],"data_offsets":[8,12]},)"
                         R"("c":{"dtype":"BF16","shape":[2],"data_offsets":[12,16]},)"
                         R"("d":{"dtype":"I64","shape":[1],"data_offsets":[16,24]}})";
    // A safetensors file starts with the header length as 8 bytes, lowest first. A length of 300
    // would become 2c 01 and six zero bytes.
    std::string small(8, '\0');
    for (int i = 0; i < 8; ++i)
        small[i] = static_cast<char>((header.size() >> (8 * i)) & 0xff);
    // The 24 data bytes match the last offset in the header. Filled with 0x3c, the float tensors
    // hold ordinary finite numbers, for example about 1.06 for F16.
    corpus.add("safetensors", small + header + std::string(24, '\x3c'));

    const fs::path package = fixtures / "clip/tiny.mlpackage";
    const std::string config = fixtures::readBytes(package / "config.json");
    corpus.add("clip_config", config);
    corpus.add("clip_config",
               fuzz::join({config, fixtures::readBytes(package / "preprocessor_config.json")}));

    const fs::path tokenizer = fixtures / "clip/tokenizer";
    const std::string vocab = fixtures::readBytes(tokenizer / "vocab.json");
    const std::string merges = fixtures::readBytes(tokenizer / "merges.txt");
    // The second prompt brings in capitals, repeated punctuation, digits, an accent, a contraction
    // and the literal text of the end token.
    for (const char* prompt : {"a photo of a cat", "Wow!! 2024 café — dog's <|endoftext|>"})
        corpus.add("clip_tokenizer", fuzz::join({vocab, merges, prompt}));
}

// Raw HTTP answers behind one leading letter: 'r' for the partial answer, '-' for the rest.
void answers(Corpus& corpus) {
    const std::string body = "0123456789abcdef";
    corpus.add("http_answer",
               "-HTTP/1.1 200 OK\r\nContent-Length: 16\r\nConnection: close\r\n\r\n" + body);
    // Bytes 4 to 15 of 16 are 12 bytes, which is what `substr(4)` leaves of the body. The range,
    // the length and the body have to be changed together.
    corpus.add("http_answer", "rHTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-15/16\r\n"
                              "Content-Length: 12\r\n\r\n" +
                                  body.substr(4));
    // Chunk sizes are hexadecimal: "a" is 10 bytes and "6" is 6, together the same 16-byte body.
    // The zero chunk ends it.
    corpus.add("http_answer", "-HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "a\r\n0123456789\r\n6\r\nabcdef\r\n0\r\n\r\n");
    corpus.add("http_answer", "-HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nnope!");
    corpus.add("http_answer", "-HTTP/1.1 302 Found\r\nLocation: /model.bin\r\n"
                              "Content-Length: 0\r\n\r\n");
    // Gives no length and is not chunked, so only the end of the connection marks the end of the
    // 32 bytes.
    corpus.add("http_answer", "-HTTP/1.0 200 OK\r\n\r\n" + body + body);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds OUTPUT\n");
        return 2;
    }
    Corpus corpus(argv[1]);
    // Working files go here and not below OUTPUT, so that half-made samples do not end up among
    // the seeds.
    const fixtures::TempDir scratch;
    documents(corpus, scratch.path());
    pictures(corpus, scratch.path());
    records(corpus);
    models(corpus);
    answers(corpus);
    return 0;
}
