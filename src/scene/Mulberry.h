#pragma once

#include <cstdint>

namespace quorrel {

// The scene's seeded generator: a small 32-bit generator whose state is one word. Every step
// wraps modulo 2^32, so a seed gives the same draws on every machine.
struct Mulberry {
    std::uint32_t a = 0;

    explicit Mulberry(std::uint32_t seed) : a(seed) {}

    // The next draw, in [0, 1).
    double next() {
        a += 0x6D2B79F5u;
        std::uint32_t t = a;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
    }
};

} // namespace quorrel
