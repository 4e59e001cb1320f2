#include "app/StartCard.h"
#include "screens/FakeDisks.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quorrel {
namespace {

// Home on the system disk (device 1), an external disk at /media/disk (device 2).
TEST(StartCard, OtherDiskNoteFollowsTheOutputFolderTheOrganizerWillMake) {
    struct Case {
        const char* name;
        const char* source;
        std::optional<std::string> outputFolder;
        bool diskReadOnly;
        bool copies;
    };
    const Case cases[] = {
        {"home source, default place", "/home/al/Downloads", std::nullopt, false, false},
        // The default place moves to the external disk itself: the files are linked there.
        {"external source, default place", "/media/disk/shoot", std::nullopt, false, false},
        // A read-only disk cannot take it: the output stays at home and the files are copied.
        {"external source, read-only disk", "/media/disk/shoot", std::nullopt, true, true},
        {"external source, home output", "/media/disk/shoot", "/home/al/Sorted", false, true},
        {"external source, output on it", "/media/disk/shoot", "/media/disk/Sorted", false, false},
        // An output folder not made yet counts by its nearest existing parent.
        {"output to be made", "/media/disk/shoot", "/media/disk/new/deeper", false, false},
        {"home source, external output", "/home/al/Downloads", "/media/disk/Sorted", false, true},
        // A source that cannot be examined is no obstacle.
        {"missing source", "/media/gone/shoot", "/home/al/Sorted", false, false},
    };
    const Date now = std::chrono::system_clock::now();
    for (const Case& k : cases) {
        testing::FakeDisks disks;
        disks.add("/home/al/Downloads");
        disks.add("/home/al/Sorted");
        disks.mount("/media/disk", 2);
        disks.add("/media/disk/shoot");
        disks.add("/media/disk/Sorted");
        if (k.diskReadOnly)
            disks.makeReadOnly("/media/disk");
        std::optional<std::filesystem::path> output;
        if (k.outputFolder)
            output = *k.outputFolder;
        EXPECT_EQ(StartCard::copiesFiles(k.source, output, "/home/al", now, disks), k.copies)
            << k.name;
    }
}

TEST(StartCard, SortLabelNamesTheFolder) {
    EXPECT_EQ(StartCard::sortLabel("/home/al/Downloads").toStdString(), "Sort Downloads");
    EXPECT_EQ(StartCard::sortLabel("/media/disk/Shoot 2024/").toStdString(), "Sort Shoot 2024");
}

} // namespace
} // namespace quorrel
