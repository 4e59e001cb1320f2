#include "kit/Fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace quorrel {
namespace {

TEST(Fonts, CacheKeys) {
    struct Case {
        const char* family;
        double size, weight;
        bool optical;
        const char* key;
    };
    for (const Case& c : {
             Case{"Inter", 13, 400, true, "Inter|13.0|400.0|true"},
             Case{"Inter Tight", 12.5, 600, false, "Inter Tight|12.5|600.0|false"},
             Case{"Fraunces", 58, 500, true, "Fraunces|58.0|500.0|true"},
             Case{"JetBrains Mono", 9.5, 450.25, false, "JetBrains Mono|9.5|450.25|false"},
             Case{"Caveat", 0.1, 700, false, "Caveat|0.1|700.0|false"},
         })
        EXPECT_EQ(Fonts::cacheKey(c.family, c.size, c.weight, c.optical), c.key);
}

TEST(Fonts, RepeatedRequestsShareOneEntryAndTheFlagMakesAnother) {
    const std::size_t before = Fonts::cachedFontCount();
    const QFont first = Fonts::font("Inter", 13.25, 400, true);
    EXPECT_EQ(Fonts::cachedFontCount(), before + 1);
    EXPECT_EQ(Fonts::font("Inter", 13.25, 400, true), first);
    EXPECT_EQ(Fonts::cachedFontCount(), before + 1);
    Fonts::font("Inter", 13.25, 400, false);
    EXPECT_EQ(Fonts::cachedFontCount(), before + 2);

    // Concurrent callers of one new key all get the same font and add one entry.
    std::vector<QFont> results(8);
    std::vector<std::thread> threads;
    for (QFont& result : results)
        threads.emplace_back([&result] { result = Fonts::font("Caveat", 33.5, 700, false); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Fonts::cachedFontCount(), before + 3);
    for (const QFont& result : results)
        EXPECT_EQ(result, results.front());
}

TEST(Fonts, NearestShippedInstance) {
    struct Case {
        const char* family;
        double size, weight;
        bool optical;
        const char* face;
        int faceWeight;
    };
    for (const Case& c : {
             Case{"Fraunces", 15, 500, true, "Fraunces 15pt", 500},
             Case{"Fraunces", 19, 500, true, "Fraunces 18pt", 500},
             Case{"Fraunces", 20, 500, true, "Fraunces 22pt", 500}, // a tie goes up
             Case{"Fraunces", 27, 400, true, "Fraunces 30pt", 500},
             Case{"Fraunces", 200, 500, true, "Fraunces 58pt", 500},
             Case{"Fraunces", 58, 500, false, "Fraunces 15pt", 500}, // the axis default, 9
             Case{"Inter", 11, 400, true, "Inter", 400},
             Case{"Inter Tight", 13, 500, false, "Inter Tight", 600},
             Case{"Inter Tight", 13, 650, false, "Inter Tight", 700},
             Case{"JetBrains Mono", 11, 430, false, "JetBrains Mono", 400},
         }) {
        const auto served = Fonts::face(c.family, c.size, c.weight, c.optical);
        ASSERT_TRUE(served) << c.family;
        EXPECT_EQ(served->family, c.face) << c.family << " " << c.size;
        EXPECT_EQ(served->weight, c.faceWeight) << c.family << " " << c.weight;
    }
    EXPECT_FALSE(Fonts::face("Helvetica", 13, 400, false));
}

// The requests the screens and the scene make (family, size, weight, optical size).
struct Request {
    const char* family;
    double size, weight;
    bool optical;
};
const Request requests[] = {
    {"Inter Tight", 9.5, 600, false},
    {"Inter Tight", 12.5, 600, false},
    {"Inter Tight", 13, 600, false},
    {"Inter Tight", 17, 600, false},
    {"Inter Tight", 16, 700, false},
    {"Inter Tight", 30, 700, false},
    {"Inter Tight", 64, 700, false},
    {"Inter", 11.5, 400, true},
    {"Inter", 13, 400, true},
    {"Inter", 14, 400, true},
    {"Fraunces", 15, 500, true},
    {"Fraunces", 18, 500, true},
    {"Fraunces", 22, 500, true},
    {"Fraunces", 30, 500, true},
    {"Fraunces", 58, 500, true},
    {"Caveat", 21, 700, false},
    {"Caveat", 46, 700, false},
    {"JetBrains Mono", 11, 400, false},
    {"JetBrains Mono", 12.5, 500, false},
};

// The weight class written in the face's own OS/2 table.
int faceWeightClass(const QRawFont& raw) {
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() < 6)
        return -1;
    return qFromBigEndian<quint16>(os2.constData() + 4);
}

TEST(Fonts, EveryRequestTheScreensMakeResolvesToARealFaceOfThatWeight) {
    for (const Request& c : requests) {
        const QFont font = Fonts::font(c.family, c.size, c.weight, c.optical);
        const auto served = Fonts::face(c.family, c.size, c.weight, c.optical);
        ASSERT_TRUE(served);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), served->family) << c.family << " " << c.size;
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << c.family;
        // The face itself carries the weight: nothing is emboldened.
        EXPECT_EQ(faceWeightClass(raw), int(c.weight)) << c.family << " " << c.size;
        EXPECT_EQ(raw.familyName(), served->family);
        // Qt 6.4 renders text at whole pixel sizes: a fraction rounds to the nearest one.
        EXPECT_NEAR(raw.pixelSize(), c.size, 0.5) << c.family << " " << c.size;
        EXPECT_NEAR(font.pointSizeF() * qt_defaultDpiY() / 72.0, c.size, 1e-9);
    }
}

TEST(Fonts, EveryShippedFileServesSomeRequest) {
    std::set<QString> served;
    for (const Request& c : requests)
        served.insert(Fonts::face(c.family, c.size, c.weight, c.optical)->family);
    std::set<QString> shipped;
    const QDir folder(QStringLiteral(QUORREL_RESOURCES_DIR "/fonts"));
    for (const QString& name : folder.entryList({"*.ttf"}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(name));
        ASSERT_GE(id, 0) << name.toStdString();
        // A file names its family and, for the older name table, family plus style.
        bool used = false;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (served.count(family)) {
                shipped.insert(family);
                used = true;
            }
        }
        EXPECT_TRUE(used) << name.toStdString() << " serves no request";
        const QString licence = name.section('-', 0, 0).remove(QRegularExpression("\\d+pt$"));
        EXPECT_TRUE(folder.exists(licence + "-OFL.txt")) << name.toStdString();
    }
    EXPECT_EQ(shipped.size(), served.size()); // and every face served is shipped
}

} // namespace
} // namespace quorrel
