/*
 * Checks the SHA-1 and SHA-256 classes against known digests, with input given whole or in pieces,
 * and checks that a finished digest refuses further calls.
 */
#include "platform/system/Digest.h"

#include <gtest/gtest.h>
#include <string>

namespace quorrel {
namespace {

TEST(Digest, KnownVectorsWholeAndInPieces) {
    EXPECT_EQ(Sha1::hexOf(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1::hexOf("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha256::hexOf("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    std::string million(1000000, 'a');
    Sha1 pieces;
    // 4099 is 64 × 64 + 3, so the pieces start at shifting offsets within SHA-1's 64-byte blocks;
    // the last one holds 3943 bytes.
    for (std::size_t i = 0; i < million.size(); i += 4099)
        pieces.update(std::string_view(million).substr(i, 4099));
    EXPECT_EQ(pieces.finishHex(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Digest, FinishedDigestRefusesMoreInput) {
    Sha256 d;
    d.update("x");
    EXPECT_EQ(d.finish().size(), 32u);
    EXPECT_THROW(d.update("y"), DigestError);
    EXPECT_THROW(d.finish(), DigestError);
    Sha256 moved = std::move(d);
    EXPECT_THROW(moved.update("y"), DigestError);
}

} // namespace
} // namespace quorrel
