#include "engine/SortEvent.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorrel {
namespace {

SortedFile sampleFile() {
    return SortedFile(4, "/src/a.jpg", 11, MediaKind::photo, Date{}, Category::screenshots(), {});
}

// Events are handed from the sort's thread to the caller's; a copy must not depend on anything
// the sort still owns.
TEST(SortEvent, ValuesAreSelfContainedCopies) {
    auto image = std::make_shared<RgbaImage>(2, 1);
    image->pixels[0] = 200;
    SortEvent event{SortEvent::Analyzed{sampleFile(), image}};
    SortEvent copy = event;
    image.reset();
    event = SortEvent{SortEvent::Stalled{"video frames"}};

    std::thread other([&copy] {
        const auto* analyzed = copy.as<SortEvent::Analyzed>();
        ASSERT_NE(analyzed, nullptr);
        EXPECT_EQ(analyzed->file.id, 4);
        ASSERT_TRUE(analyzed->thumbnail);
        EXPECT_EQ(analyzed->thumbnail->pixels[0], 200);
    });
    other.join();
    ASSERT_NE(event.as<SortEvent::Stalled>(), nullptr);
    EXPECT_EQ(event.as<SortEvent::Stalled>()->step, "video frames");
    EXPECT_EQ(event.as<SortEvent::Analyzed>(), nullptr);
}

} // namespace
} // namespace quorrel
