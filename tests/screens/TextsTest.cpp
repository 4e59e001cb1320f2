/*
 * Checks that byte counts, paths and download progress turn into the exact strings and fractions
 * expected. Three of the tests walk a table of inputs and wanted results through a static
 * function, and a failing row prints its input. Rows share no state, so they can be added in any
 * order. The last test sets the default locale first, then compares whole captions and the rows of
 * a list.
 */
#include "app/ByteCount.h"
#include "app/DisplayPath.h"
#include "app/SetupScreen.h"

#include <QLocale>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace quorrel {
namespace {

TEST(ByteCount, FileStyleTable) {
    const QLocale c = QLocale::c();
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Kilobytes are whole, megabytes keep up to one decimal and gigabytes up to two, with trailing
    // zeros dropped. Rounding can change the unit: 999'499 stays at 999 KB, while 999'500 would
    // read 1000 KB and so becomes 1 MB. Negative sizes round by magnitude, so -1500 gives -2 KB.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {12'000, "12 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"}, // rounds up into the next unit
        {1'000'000, "1 MB"},
        {1'500'000, "1.5 MB"},
        {12'345'678, "12.3 MB"},
        {2'999'999, "3 MB"},
        {1'230'000'000, "1.23 GB"},
        {1'200'000'000, "1.2 GB"},
        {5'000'000'000'000, "5 TB"},
        {-1500, "-2 KB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ByteCount::file(k.bytes, c).toStdString(), k.text) << k.bytes;
    // The same count gave 1.5 MB above; here the decimal separator must follow the locale passed
    // in.
    EXPECT_EQ(ByteCount::file(1'500'000, QLocale(QLocale::German)).toStdString(), "1,5 MB");
}

TEST(DisplayPath, HomeBecomesTildeOnlyAtTheStartAndAsWholeComponents) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // /home/alice starts with the characters of /home/al but is another folder, so a plain prefix
    // match would fail that row. A home of / shortens nothing, or every absolute path would gain a
    // tilde.
    const Case cases[] = {
        {"/home/al/Downloads", "/home/al", "~/Downloads"},
        {"/home/al", "/home/al", "~"},
        {"/home/al/", "/home/al/", "~"},
        {"/home/alice/Downloads", "/home/al", "/home/alice/Downloads"},
        {"/srv/home/al/x", "/home/al", "/srv/home/al/x"},
        {"/home/al/b/home/al", "/home/al", "~/b/home/al"},
        {"/media/disk/shoot", "/home/al", "/media/disk/shoot"},
        {"/etc", "/", "/etc"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(DisplayPath::tilde(k.path, k.home).toStdString(), k.shown) << k.path;
    EXPECT_EQ(DisplayPath::folderName("/home/al/Downloads").toStdString(), "Downloads");
    EXPECT_EQ(DisplayPath::folderName("/home/al/Downloads/").toStdString(), "Downloads");
    // The root has no last component to show, so it stands for itself.
    EXPECT_EQ(DisplayPath::folderName("/").toStdString(), "/");
}

TEST(SetupScreen, FillIsClampedAndNeverDividesByZero) {
    struct Case {
        qint64 done, total;
        double fill;
    };
    // With a total of zero or less there is nothing to divide by: any bytes done count as full,
    // none as empty.
    const Case cases[] = {
        {0, 0, 0.0},     {1, 0, 1.0},    {0, 1, 0.0},     {50, 200, 0.25},
        {300, 200, 1.0}, {-5, 200, 0.0}, {200, 200, 1.0}, {5, -1, 1.0},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(SetupScreen::fill(k.done, k.total), k.fill) << k.done << "/" << k.total;
}

TEST(SetupScreen, TextsAndRows) {
    // These calls are given no locale, so the default is fixed before the first of them.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(SetupScreen::caption(0, 0).toStdString(),
              "Zero KB of Zero KB \u00B7 checked with sha256");
    EXPECT_EQ(SetupScreen::caption(12'000'000, 150'000'000).toStdString(),
              "12 MB of 150 MB \u00B7 checked with sha256");
    EXPECT_EQ(SetupScreen::buttonTitle(605'000'000).toStdString(), "Download 605 MB and start");

    auto titles = [](const QVariantList& rows) {
        std::vector<std::string> out;
        for (const QVariant& row : rows)
            out.push_back(row.toMap().value("title").toString().toStdString());
        return out;
    };
    const QVariantList two = SetupScreen::rows(605'000'000, 0);
    EXPECT_EQ(titles(two),
              (std::vector<std::string>{"Sorting model", "Quick mode on this computer"}));
    EXPECT_EQ(two[0].toMap().value("size").toString().toStdString(), "605 MB");
    // Passes for an empty size as well as for a row without that key.
    EXPECT_TRUE(two[1].toMap().value("size").toString().isEmpty());
    const QVariantList three = SetupScreen::rows(605'000'000, 150'000'000);
    EXPECT_EQ(titles(three), (std::vector<std::string>{"Sorting model", "Speech model",
                                                       "Quick mode on this computer"}));
    EXPECT_EQ(three[1].toMap().value("size").toString().toStdString(), "150 MB");
}

} // namespace
} // namespace quorrel
