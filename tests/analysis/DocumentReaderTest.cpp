#include "analysis/DocumentReader.h"

#include "support/DocumentFixtures.h"

#include <gtest/gtest.h>

using namespace quorrel;
using fixtures::TempDir;
using Words = std::vector<std::string>;

TEST(DocumentReaderPdf, TitleFirstThenFirstPageThenName) {
    TempDir dir;
    const std::vector<std::string> page = {"Invoice", "Invoice for March services", "Total 12"};
    struct Case {
        std::string name;
        std::optional<std::string> title;
        Words want;
    };
    const Case cases[] = {
        {"Quarterly report.pdf",
         "Microsoft Word - Q3 Revenue Summary",
         {"q3", "revenue", "summary"}},
        {"a.pdf", "MICROSOFT EXCEL - Budget Plan 2024", {"budget", "plan", "2024"}},
        {"invoice-2023.pdf", "Invoice-2023", {"invoice", "for", "march", "services"}},
        {"b.pdf", "Untitled 3", {"invoice", "for", "march", "services"}},
        {"c.pdf", "Document", {"invoice", "for", "march", "services"}},
        {"d.pdf", "  ## Trip Notes ## ", {"trip", "notes"}},
        {"e.pdf", "Folder/File name", {"invoice", "for", "march", "services"}},
        {"monthly bill.pdf", "Report", {"monthly", "bill"}}, // one word: the page is not read
        {"f.pdf", std::nullopt, {"invoice", "for", "march", "services"}},
    };
    for (const Case& c : cases) {
        fixtures::writePdf(dir / c.name, page, c.title);
        EXPECT_EQ(DocumentReader::words(dir / c.name, FileGroup::documents), c.want) << c.name;
    }
    // Slides and spreadsheets use a title but never the text.
    EXPECT_EQ(DocumentReader::words(dir / "f.pdf", FileGroup::slides), Words{"f"});
    EXPECT_EQ(DocumentReader::words(dir / "a.pdf", FileGroup::slides),
              (Words{"budget", "plan", "2024"}));
    // Other groups use the name alone.
    EXPECT_EQ(DocumentReader::words(dir / "a.pdf", FileGroup::archives), Words{"a"});
}

TEST(DocumentReaderPdf, BrokenPdfGivesTheName) {
    TempDir dir;
    fixtures::writeBytes(dir / "scan of receipt.pdf", "%PDF-1.4\n1 0 obj garbage");
    std::string cut = fixtures::pdfBytes({"Some words here"}, std::string("A Good Title"));
    fixtures::writeBytes(dir / "half.pdf", cut.substr(0, cut.size() / 3));
    EXPECT_EQ(DocumentReader::words(dir / "scan of receipt.pdf", FileGroup::documents),
              (Words{"scan", "of", "receipt"}));
    EXPECT_FALSE(DocumentReader::title(dir / "half.pdf"));
    EXPECT_EQ(DocumentReader::words(dir / "missing file.pdf", FileGroup::documents),
              (Words{"missing", "file"}));
}

TEST(DocumentReaderText, PlainTextLines) {
    TempDir dir;
    struct Case {
        std::string name;
        std::string content;
        FileGroup group;
        Words want;
    };
    const std::string longLine(121, 'x');
    const Case cases[] = {
        {"notes.md",
         "# Shopping list for Friday\n- eggs\n",
         FileGroup::documents,
         {"shopping", "list", "for", "friday"}},
        {"data.csv", "name,price\napple pie,3\n", FileGroup::spreadsheets, {"data"}},
        {"single.txt", "one\r\ntwo\r\n\r\nthree\n", FileGroup::documents, {"single"}},
        {"long.txt", "a " + longLine + "\n", FileGroup::documents, {"long"}},
        {"crlf.txt",
         "\r\n\r\n> \"Quoted words\"\r\nrest",
         FileGroup::documents,
         {"quoted", "words"}},
        {"seps.txt", "x\x0bHello there\xe2\x80\xa8next", FileGroup::documents, {"hello", "there"}},
        {"the one two three four five six seven.txt",
         "",
         FileGroup::documents,
         {"the", "one", "two", "three", "four", "five"}},
        {"Report.TXT",
         "Microsoft Word - Kitchen plans\n",
         FileGroup::documents,
         {"kitchen", "plans"}},
    };
    for (const Case& c : cases) {
        fixtures::writeBytes(dir / c.name, c.content);
        EXPECT_EQ(DocumentReader::words(dir / c.name, c.group), c.want) << c.name;
    }
}

TEST(DocumentReaderText, LineLengthCountsCharacters) {
    TempDir dir;
    // 119 letters + blank + "é" written as e and a combining accent: 121 graphemes, 122 code
    // points.
    std::string decomposed;
    for (int i = 0; i < 59; ++i)
        decomposed += "e\xcc\x81";
    const std::string fits = decomposed + " " + decomposed + "e\xcc\x81"; // 120 characters
    const std::string tooLong = decomposed + " " + decomposed + "ab";     // 121 characters
    fixtures::writeBytes(dir / "fits.txt", fits + "\n");
    fixtures::writeBytes(dir / "toolong.txt", tooLong + "\n");
    EXPECT_EQ(DocumentReader::firstText(dir / "fits.txt"), fits);
    EXPECT_FALSE(DocumentReader::firstText(dir / "toolong.txt"));
}

TEST(DocumentReaderText, ReadPrefix) {
    TempDir dir;
    fixtures::writeBytes(dir / "empty.txt", "");
    fixtures::writeBytes(dir / "cut.txt", "caf\xc3\xa9");
    fixtures::writeBytes(dir / "bad.txt", "a\xff"
                                          "b");
    EXPECT_FALSE(DocumentReader::readPrefix(dir / "empty.txt", 4096));
    EXPECT_FALSE(DocumentReader::readPrefix(dir / "missing.txt", 4096));
    EXPECT_EQ(DocumentReader::readPrefix(dir / "cut.txt", 4), "caf\xef\xbf\xbd");
    EXPECT_EQ(DocumentReader::readPrefix(dir / "cut.txt", 5), "caf\xc3\xa9");
    EXPECT_EQ(DocumentReader::readPrefix(dir / "bad.txt", 10), "a\xef\xbf\xbd"
                                                               "b");
    // Only the first 4096 bytes are read: a usable line after them is not seen.
    fixtures::writeBytes(dir / "late.txt", std::string(4096, 'x') + "\nLate line here\n");
    EXPECT_FALSE(DocumentReader::firstText(dir / "late.txt"));
}

TEST(DocumentReaderJunk, Titles) {
    const std::filesystem::path file = "/tmp/Invoice-2023.pdf";
    struct Case {
        std::string title;
        bool junk;
    };
    for (const Case& c : {Case{"Untitled", true}, Case{"untitled 3", true}, Case{"Sheet1", true},
                          Case{"PRÉSENTATION", true}, Case{"Pre\xcc\x81sentation", true},
                          Case{"invoice-2023", true}, Case{"INVOICE-2023.PDF", true},
                          Case{"a/b", true}, Case{"a\\b", true}, Case{"Invoice 2023", false},
                          Case{"Documents", false}, Case{"My untitled work", false}})
        EXPECT_EQ(DocumentReader::isJunkTitle(c.title, file), c.junk) << c.title;
}

TEST(DocumentReaderOffice, PackagesAndLegacyFiles) {
    TempDir dir;
    fixtures::writeZip(dir / "titled.docx",
                       {{"docProps/core.xml", fixtures::coreXml("Garden Party Invitation")},
                        {"word/document.xml", fixtures::wordXml({"Something else entirely"})}});
    fixtures::writeZip(
        dir / "plain.docx",
        {{"docProps/core.xml", fixtures::coreXml("")},
         {"word/document.xml", fixtures::wordXml({"", "Hi", "Minutes of the board meeting"})}});
    fixtures::writeZip(dir / "deck.pptx",
                       {{"docProps/core.xml", fixtures::coreXml("PowerPoint Presentation")}});
    fixtures::writeZip(dir / "sheet.xlsx", {{"docProps/core.xml", fixtures::coreXml("Q1 Sales")}});
    fixtures::writeZip(
        dir / "letter.odt",
        {{"meta.xml", fixtures::odfMetaXml("")},
         {"content.xml",
          fixtures::odfContentXml({"Dear<text:s text:c=\"2\"/>neighbours of the street"})}});
    fixtures::writeZip(dir / "titled.odt", {{"meta.xml", fixtures::odfMetaXml("Holiday Rota")},
                                            {"content.xml", fixtures::odfContentXml({"x y"})}});
    fixtures::writeOle(dir / "memo.doc", fixtures::wordDocStreams("\rAgenda for Monday\rmore\r"));
    fixtures::writeOle(dir / "titled.doc", fixtures::wordDocStreams("Body text here\r"),
                       std::string("Annual Budget Review"));
    fixtures::writeBytes(
        dir / "letter.rtf",
        R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Times New Roman;}}{\*\generator Writer;})"
        R"({\info{\title Not read here}}\f0 \par Caf\'e9 r\u233?sum\u233? notes\par more})");
    struct Case {
        std::string name;
        FileGroup group;
        Words want;
    };
    const Case cases[] = {
        {"titled.docx", FileGroup::documents, {"garden", "party", "invitation"}},
        {"plain.docx", FileGroup::documents, {"minutes", "of", "the", "board", "meeting"}},
        {"deck.pptx", FileGroup::slides, {"deck"}},
        {"sheet.xlsx", FileGroup::spreadsheets, {"q1", "sales"}},
        {"letter.odt", FileGroup::documents, {"dear", "neighbours", "of", "the", "street"}},
        {"titled.odt", FileGroup::documents, {"holiday", "rota"}},
        {"memo.doc", FileGroup::documents, {"agenda", "for", "monday"}},
        {"titled.doc", FileGroup::documents, {"annual", "budget", "review"}},
        {"letter.rtf", FileGroup::documents, {"cafe", "resume", "notes"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentReader::words(dir / c.name, c.group), c.want) << c.name;
    EXPECT_EQ(DocumentReader::firstText(dir / "letter.odt"), "Dear  neighbours of the street");
    EXPECT_EQ(DocumentReader::firstText(dir / "letter.rtf"),
              "Caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9 notes");
}

TEST(DocumentReaderOffice, DamagedAndOversizedPackages) {
    TempDir dir;
    // A document part of 24 MiB of blanks after its first paragraph: only the capped start is
    // decompressed, and the opening line is still found.
    std::string huge = fixtures::wordXml({"Opening line of text"});
    huge.insert(huge.size() - std::string("</w:body></w:document>").size(),
                "<w:p><w:r><w:t>" + std::string(24u << 20, ' ') + "</w:t></w:r></w:p>");
    fixtures::writeZip(dir / "bomb.docx", {{"word/document.xml", huge}});
    huge.clear();
    huge.shrink_to_fit();
    EXPECT_EQ(DocumentReader::firstText(dir / "bomb.docx"), "Opening line of text");

    fixtures::writeBytes(dir / "fake.docx", "PK\x03\x04 not a zip at all");
    fixtures::writeBytes(dir / "fake.doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 broken");
    fixtures::writeBytes(dir / "fake.rtf", "{\\rtf1 {{{{{{ \\u");
    fixtures::writeZip(dir / "empty.odt",
                       {{"mimetype", "application/vnd.oasis.opendocument.text"}});
    for (const char* name : {"fake.docx", "fake.doc", "empty.odt"}) {
        EXPECT_FALSE(DocumentReader::title(dir / name)) << name;
        EXPECT_FALSE(DocumentReader::firstText(dir / name)) << name;
    }
    EXPECT_FALSE(DocumentReader::firstText(dir / "fake.rtf"));
    EXPECT_EQ(DocumentReader::words(dir / "fake.docx", FileGroup::documents), Words{"fake"});
}
