// fuzz-media: a short mutation loop over generated fixtures, for the decoders and text
// extractors that read users' files. Each round takes a seed file, damages it (cuts it short,
// flips bytes, repeats or drops a block; for packages also the XML inside a well-formed zip, and
// the streams inside a well-formed OLE file) and hands it to the entry points the sort uses.
// A crash, a sanitizer report or a hang is the finding; the results themselves are not checked.
//
//   fuzz-media [rounds] [seed]     (defaults: 2000 rounds, seed 1)

#include "analysis/AudioSamples.h"
#include "analysis/DocumentReader.h"
#include "analysis/ImageTools.h"
#include "analysis/VideoVision.h"
#include "engine/AudioStep.h"
#include "engine/DocumentStep.h"
#include "platform/documents/RichTextReader.h"
#include "support/DocumentFixtures.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

extern "C" {
#include <libavutil/log.h>
}
#include <poppler/cpp/poppler-global.h>

using namespace quorrel;

namespace {

// One starting input. `parts` stays empty for a flat seed; a zip or ole seed needs at least one
// entry, because the loop in `main` picks an index modulo its size.
struct Seed {
    std::string extension;
    std::string bytes;
    // For packages: the entries (zip) or streams (OLE) to damage one at a time.
    std::vector<std::pair<std::string, std::string>> parts;
    enum class Kind { flat, zip, ole } kind = Kind::flat;
};

// Works on its own copy, so the caller's seed stays whole. The result may equal the input or be
// empty. Draws come from the caller's generator, so an extra draw here shifts the later cases of
// the same run.
std::string garble(std::string bytes, std::mt19937& random) {
    // Gives an index in 0..n-1. Zero is handled apart, since n - 1 would wrap around to the
    // largest `size_t`.
    auto pick = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    switch (random() % 5) {
    case 0: // cut short
        // The + 1 lets the new length run from 0 up to the full size.
        bytes.resize(pick(bytes.size() + 1));
        break;
    case 1: // flip a few bytes
        // Positions can repeat, so up to 16 bytes change. An empty input has no index to write to
        // and is left alone.
        for (int i = 0, n = 1 + static_cast<int>(random() % 16); i < n && !bytes.empty(); ++i)
            bytes[pick(bytes.size())] = static_cast<char>(random());
        break;
    case 2: { // repeat a block
        const std::size_t at = pick(bytes.size() + 1);
        // Clamped to what follows `at`: with 100 bytes, `at` 90 and a draw of 500, 10 bytes are
        // repeated and the result has 110. At the very end the length is 0 and nothing is added.
        const std::size_t length = std::min<std::size_t>(pick(4096) + 1, bytes.size() - at);
        bytes.insert(at, bytes.substr(at, length));
        break;
    }
    case 3: { // drop a block
        const std::size_t at = pick(bytes.size() + 1);
        // `erase` stops at the end of the string by itself, and `at` equal to the size is allowed,
        // so neither needs a check.
        bytes.erase(at, pick(256) + 1);
        break;
    }
    default: // overwrite with boundary values
        for (int i = 0, n = 1 + static_cast<int>(random() % 8); i < n && bytes.size() >= 4; ++i) {
            // Leaves room for four bytes: with 10 bytes `at` is 0..6, and the last write lands on
            // index 9.
            const std::size_t at = pick(bytes.size() - 3);
            const char values[] = {'\x00', '\xff', '\x7f', '\x80'};
            for (int k = 0; k < 4; ++k)
                bytes[at + k] = values[random() % 4];
        }
        break;
    }
    return bytes;
}

std::vector<Seed> makeSeeds(const std::filesystem::path& dir) {
    std::vector<Seed> seeds;
    auto add = [&](const std::string& ext, const std::filesystem::path& file) {
        if (std::filesystem::exists(file))
            seeds.push_back(Seed{ext, fixtures::readBytes(file), {}, Seed::Kind::flat});
    };
    const RgbaImage picture = fixtures::makeImage(160, 120, [](int x, int y) {
        return static_cast<std::uint32_t>((x * 7) << 24 | (y * 5) << 16 | ((x + y) * 3) << 8 |
                                          0xff);
    });
    for (const char* ext : {"jpg", "png", "webp", "avif", "tif", "gif", "heic"}) {
        const std::filesystem::path file = dir / (std::string("seed.") + ext);
        // A format that cannot be saved here drops out of the seeds; the list printed by `main`
        // shows which ones remain.
        if (fixtures::saveImage(picture, file, 6))
            add(ext, file);
    }
    fixtures::writeWav(dir / "seed.wav", 22050,
                       {fixtures::sine(22050, 0.5, 440, 0.5), fixtures::sine(22050, 0.5, 660, 0.2)},
                       "Seed Title", "Seed Artist");
    add("wav", dir / "seed.wav");
    fixtures::writePdf(dir / "seed.pdf", {"First line of the page", "Second line"},
                       std::string("A Title"));
    add("pdf", dir / "seed.pdf");
    fixtures::writeBytes(dir / "seed.rtf",
                         R"({\rtf1\ansi\ansicpg1252\uc1{\fonttbl{\f0 Arial;}}{\*\generator x;})"
                         R"(\f0 Caf\'e9 \u8364? {\b bold} text\par \bin3 abc line two\par})");
    add("rtf", dir / "seed.rtf");
    // The three escaped bytes are U+2028, the Unicode line separator, in UTF-8.
    fixtures::writeBytes(dir / "seed.md", "# Heading words here\n\xe2\x80\xa8second line\n");
    add("md", dir / "seed.md");

    const std::vector<std::pair<std::string, std::string>> docx = {
        {"docProps/core.xml", fixtures::coreXml("Package Title")},
        {"word/document.xml", fixtures::wordXml({"Opening paragraph words", "second"})}};
    fixtures::writeZip(dir / "seed.docx", docx);
    // Keeps both the finished file and its entries, so a round can damage either the container or
    // one entry. The packages are added without a condition, so the seed list is never empty.
    seeds.push_back(Seed{"docx", fixtures::readBytes(dir / "seed.docx"), docx, Seed::Kind::zip});
    const std::vector<std::pair<std::string, std::string>> odt = {
        {"meta.xml", fixtures::odfMetaXml("Odf Title")},
        {"content.xml", fixtures::odfContentXml({"Odf<text:s text:c=\"3\"/>paragraph words"})}};
    fixtures::writeZip(dir / "seed.odt", odt);
    seeds.push_back(Seed{"odt", fixtures::readBytes(dir / "seed.odt"), odt, Seed::Kind::zip});
    const auto doc = fixtures::wordDocStreams("Legacy document words\rsecond\r");
    fixtures::writeOle(dir / "seed.doc", doc, std::string("Ole Title"));
    seeds.push_back(Seed{"doc", fixtures::readBytes(dir / "seed.doc"), doc, Seed::Kind::ole});
    return seeds;
}

// Every file goes through the image, audio and document paths whatever its extension; `ext` only
// adds the rich text readers.
void exercise(const std::filesystem::path& file, const std::string& ext, bool vision) {
    if (auto thumb = ImageTools::thumbnail(file, 256)) {
        ImageTools::scaled(*thumb, 72);
        ImageTools::jpegData(*thumb, 0.85);
        if (vision) {
            VideoAnalyzer::detectFaces(*thumb);
            VideoAnalyzer::recognizeText(*thumb, 3);
        }
    }
    // An `Error` is an accepted answer to a damaged file. Another exception type would leave this
    // function and end the run.
    try {
        VideoAnalyzer::rms(VideoAnalyzer::audioSamples(file, VideoAnalyzer::speechWindow));
    } catch (const Error&) {
    }
    SortedFile item(0, file, 0, MediaKind::audio, Date{}, Category::sounds(), {});
    analyzeAudio(item, file);
    analyzeDocument(item, file);
    DocumentReader::words(file, FileGroup::documents);
    if (ext == "rtf" || ext == "doc" || ext == "docx" || ext == "odt") {
        // Tries all four formats on each file, so a reader also meets content of the wrong kind,
        // such as a zip given to the RTF reader.
        for (auto format : {RichTextReader::Format::rtf, RichTextReader::Format::doc,
                            RichTextReader::Format::docx, RichTextReader::Format::odt})
            RichTextReader::plainText(file, format, 600);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0, which runs the undamaged seeds and no rounds.
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    av_log_set_level(AV_LOG_QUIET);
    fixtures::TempDir dir;
    const std::vector<Seed> seeds = makeSeeds(dir.path());
    std::printf("fuzz-media: %zu seeds:", seeds.size());
    for (const Seed& s : seeds)
        std::printf(" %s", s.extension.c_str());
    std::printf("\n");
    // Relies on `makeSeeds` having left each file as `seed.` plus its extension.
    for (const Seed& s : seeds) // the undamaged seeds first
        exercise(dir / ("seed." + s.extension), s.extension, true);

    std::mt19937 random(seed);
    const auto start = std::chrono::steady_clock::now();
    for (long round = 0; round < rounds; ++round) {
        // Picked by index, so the same seed number repeats a run only when the seed list is the
        // same too.
        const Seed& s = seeds[random() % seeds.size()];
        // Overwritten by the next round with this extension.
        const std::filesystem::path file = dir / ("case." + s.extension);
        if (s.kind != Seed::Kind::flat && random() % 2) {
            // Damage one entry inside an intact container, to reach the extractors.
            auto parts = s.parts;
            // Refers into the copy, so damage does not pile up from round to round.
            auto& part = parts[random() % parts.size()];
            part.second = garble(part.second, random);
            if (s.kind == Seed::Kind::zip)
                fixtures::writeZip(file, parts);
            else
                fixtures::writeOle(file, parts, std::string("Ole Title"));
        } else {
            fixtures::writeBytes(file, garble(s.bytes, random));
        }
        // Face and text recognition run on rounds 0, 50, 100 and so on: 40 times in the default
        // 2000.
        exercise(file, s.extension, round % 50 == 0);
        if ((round + 1) % 500 == 0)
            std::printf("fuzz-media: %ld rounds\n", round + 1);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fuzz-media: %ld rounds in %.1f s, no crash\n", rounds, seconds);
    return 0;
}
