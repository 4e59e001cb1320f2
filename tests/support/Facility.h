#pragma once

// Tests that need something from the machine (a loop device for btrfs, a second device, ffmpeg,
// espeak-ng, sox, an image encoder) skip where it is missing. CI sets QUORREL_REQUIRE_FACILITIES,
// and there the same test fails instead, so a machine that lost a tool cannot pass by quietly
// running fewer tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace quorrel::fixtures {

inline bool facilitiesRequired() {
    const char* value = std::getenv("QUORREL_REQUIRE_FACILITIES");
    return value && *value && std::string_view(value) != "0";
}

inline ::testing::TestPartResult::Type missingFacilityResult() {
    return facilitiesRequired() ? ::testing::TestPartResult::kFatalFailure
                                : ::testing::TestPartResult::kSkip;
}

} // namespace quorrel::fixtures

// Like GTEST_SKIP(), streamed into the same way; a fatal failure when facilities are required.
#define QUORREL_SKIP_WITHOUT_FACILITY()                                                            \
    return GTEST_MESSAGE_("Missing facility", ::quorrel::fixtures::missingFacilityResult())
