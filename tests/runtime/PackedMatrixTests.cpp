#include "runtime/PackedMatrix.h"
#include "runtime/Safetensors.h"

#include <gtest/gtest.h>
#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace quorrel {
namespace {

using ClipKernels::Path;

// The plain path and every faster one this processor runs.
std::vector<Path> paths() {
    std::vector<Path> all;
    for (const Path path : {Path::plain, Path::avx2, Path::avx512}) {
        if (ClipKernels::runs(path)) {
            all.push_back(path);
        }
    }
    return all;
}

using Precision = PackedMatrix::Precision;

__attribute__((target("f16c"))) std::uint16_t processorHalf(float f) {
    return static_cast<std::uint16_t>(_cvtss_sh(f, _MM_FROUND_TO_NEAREST_INT));
}

// A weight as a matrix of that precision holds it.
double stored(float w, Precision precision) {
    return precision == Precision::f16 ? halfToFloat(floatToHalf(w)) : w;
}

struct Shape {
    int m;
    int k;
    int n;
};

// Shapes that are not multiples of the kernel's rows, panel width or depth block, with padded
// strides on every matrix, against a plain double-precision product.
TEST(PackedMatrix, EqualsThePlainProductOnOddShapes) {
    const Shape shapes[] = {{1, 1, 1},     {1, 300, 17}, {5, 17, 40},  {7, 257, 33},
                            {13, 513, 15}, {50, 96, 48}, {6, 256, 16}, {11, 3, 70},
                            {12, 255, 32}, {25, 65, 81}, {2, 511, 63}, {1, 64, 65}};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const Shape& s : shapes) {
        const int lda = s.k + 3;
        const int ldb = s.n + 5;
        const int ldc = s.n + 2;
        std::vector<float> a(static_cast<std::size_t>(s.m) * lda);
        std::vector<float> b(static_cast<std::size_t>(s.k) * ldb);
        std::vector<float> start(static_cast<std::size_t>(s.m) * ldc);
        for (auto* v : {&a, &b, &start}) {
            for (float& x : *v) {
                x = value(random);
            }
        }
        for (const Precision precision : {Precision::f32, Precision::f16}) {
            // Half-precision weights give the product of the weights as rounded.
            std::vector<double> expected(start.begin(), start.end());
            for (int i = 0; i < s.m; ++i) {
                for (int j = 0; j < s.n; ++j) {
                    for (int p = 0; p < s.k; ++p) {
                        expected[i * ldc + j] +=
                            double(a[i * lda + p]) * stored(b[p * ldb + j], precision);
                    }
                }
            }
            const PackedMatrix packed(b.data(), s.k, s.n, ldb, precision);
            ASSERT_EQ(packed.panels(), (s.n + 15) / 16);
            for (const Path kernel : paths()) {
                // The whole product, and the same again as two runs of panels (as threads share
                // it).
                const int split = packed.panels() / 2;
                std::vector<float> whole = start;
                std::vector<float> halves = start;
                packed.multiplyAdd(s.m, a.data(), lda, whole.data(), ldc, 0, packed.panels(),
                                   kernel);
                packed.multiplyAdd(s.m, a.data(), lda, halves.data(), ldc, split, packed.panels(),
                                   kernel);
                packed.multiplyAdd(s.m, a.data(), lda, halves.data(), ldc, 0, split, kernel);
                const std::string what = std::to_string(s.m) + "x" + std::to_string(s.k) + "x" +
                                         std::to_string(s.n) + " " + ClipKernels::name(kernel) +
                                         (precision == Precision::f16 ? " f16" : " f32");
                for (int i = 0; i < s.m; ++i) {
                    for (int j = 0; j < ldc; ++j) {
                        const std::size_t at = static_cast<std::size_t>(i) * ldc + j;
                        if (j >= s.n) {
                            // Padding between rows of C is never written.
                            ASSERT_EQ(whole[at], start[at]) << what;
                            ASSERT_EQ(halves[at], start[at]) << what;
                            continue;
                        }
                        const double tolerance = 1e-5 * (1.0 + std::sqrt(double(s.k)));
                        ASSERT_NEAR(whole[at], expected[at], tolerance)
                            << what << " at " << i << "," << j;
                        ASSERT_EQ(halves[at], whole[at]) << what << " at " << i << "," << j;
                    }
                }
            }
        }
    }
}

// Each fast kernel against the plain loop over the same packing, on shapes around every block
// (rows past each kernel's row count, one panel or an odd one past pairs, depths past a depth
// block) and on values no ordinary product meets. Both sum the depth in the same order, so they
// differ by the rounding of each product and sum: k + 2 roundings of the sum of magnitudes.
TEST(PackedMatrix, FastKernelsMatchThePlainOneOnExtremeValues) {
    struct Values {
        const char* what;
        std::function<float(std::mt19937&, std::size_t)> next;
    };
    const auto uniform = [](float low, float high) {
        return [=](std::mt19937& r, std::size_t) {
            return std::uniform_real_distribution(low, high)(r);
        };
    };
    const Values kinds[] = {
        {"ordinary", uniform(-1.0f, 1.0f)},
        {"zeros",
         [](std::mt19937&, std::size_t) {
             return 0.0f;
         }},
        {"negative", uniform(-4.0f, -0.5f)},
        {"large", uniform(-1e17f, 1e17f)},
        {"denormal", uniform(-FLT_MIN, FLT_MIN)},
        {"large and tiny mixed",
         [](std::mt19937& r, std::size_t i) {
             const float v = std::uniform_real_distribution(-1.0f, 1.0f)(r);
             return i % 3 == 0 ? v * 1e16f : i % 3 == 1 ? v * 1e-38f : v;
         }},
    };
    const int rowCounts[] = {1, 2, 5, 6, 7, 11, 12, 13, 25};
    const Shape sizes[] = {{0, 1, 1}, {0, 7, 16}, {0, 255, 31}, {0, 257, 48}, {0, 513, 65}};
    for (const Values& kind : kinds) {
        for (const Shape& size : sizes) {
            for (const int m : rowCounts) {
                const int k = size.k;
                const int n = size.n;
                std::mt19937 random(static_cast<unsigned>(m * 1000 + k));
                std::vector<float> a(static_cast<std::size_t>(m) * k);
                std::vector<float> b(static_cast<std::size_t>(k) * n);
                std::vector<float> start(static_cast<std::size_t>(m) * n);
                for (auto* v : {&a, &b, &start}) {
                    for (std::size_t i = 0; i < v->size(); ++i) {
                        (*v)[i] = kind.next(random, i);
                    }
                }
                for (const Precision precision : {Precision::f32, Precision::f16}) {
                    const PackedMatrix packed(b.data(), k, n, n, precision);
                    std::vector<float> plain = start;
                    packed.multiplyAdd(m, a.data(), k, plain.data(), n, 0, packed.panels(),
                                       Path::plain);
                    for (const Path path : paths()) {
                        if (path == Path::plain) {
                            continue;
                        }
                        std::vector<float> fast = start;
                        packed.multiplyAdd(m, a.data(), k, fast.data(), n, 0, packed.panels(),
                                           path);
                        int wrong = 0;
                        for (int i = 0; i < m && wrong < 5; ++i) {
                            for (int j = 0; j < n && wrong < 5; ++j) {
                                double magnitude = std::abs(start[i * n + j]);
                                for (int p = 0; p < k; ++p) {
                                    magnitude += std::abs(double(a[i * k + p]) *
                                                          stored(b[p * n + j], precision));
                                }
                                // Below the normal range each rounding is at most half the least
                                // denormal.
                                const double tolerance =
                                    (k + 2) * (FLT_EPSILON * magnitude + FLT_TRUE_MIN);
                                const float f = fast[i * n + j];
                                const float q = plain[i * n + j];
                                const double d = std::abs(double(f) - q);
                                // Weights past the half range are infinite in both.
                                const bool same = f == q || (std::isnan(f) && std::isnan(q));
                                if (!same && !(d <= tolerance)) {
                                    ADD_FAILURE()
                                        << ClipKernels::name(path) << ", " << kind.what << ", " << m
                                        << "x" << k << "x" << n << " at " << i << "," << j << ": "
                                        << fast[i * n + j] << " against " << plain[i * n + j];
                                    ++wrong;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// Rounding to half precision, against the processor's own conversion where it has one.
TEST(HalfPrecision, RoundsToTheNearestHalfTiesToEven) {
    for (std::uint32_t h = 0; h <= 0xffff; ++h) {
        const float f = halfToFloat(static_cast<std::uint16_t>(h));
        if (std::isnan(f)) {
            EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(f)))) << h;
            continue;
        }
        ASSERT_EQ(floatToHalf(f), h) << "round trip of " << f;
    }
    struct Case {
        float value;
        std::uint16_t half;
    };
    const Case cases[] = {
        {1.0f + 0x1p-11f, 0x3c00},            // a tie: down to the even one
        {1.0f + 3 * 0x1p-11f, 0x3c02},        // a tie: up to the even one
        {1.0f + 0x1p-11f + 0x1p-20f, 0x3c01}, // past the tie
        {65504.0f, 0x7bff},
        {65519.0f, 0x7bff},
        {65520.0f, 0x7c00}, // the tie past the largest half
        {1e10f, 0x7c00},
        {-1e10f, 0xfc00},
        {0x1p-25f, 0x0000},            // half the least subnormal: a tie to zero
        {0x1p-25f * 1.5f, 0x0001},     // past it
        {0x1p-24f * 1.5f, 0x0002},     // a tie between subnormals: to the even one
        {0x1p-14f - 0x1p-26f, 0x0400}, // rounds up into the normal range
        {FLT_MIN, 0x0000},
        {-0.0f, 0x8000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
    }
    if (__builtin_cpu_supports("f16c")) {
        std::mt19937 random(5);
        std::uniform_int_distribution<std::uint32_t> bits;
        int wrong = 0;
        for (int i = 0; i < 1000000 && wrong < 5; ++i) {
            std::uint32_t b = bits(random);
            float f;
            std::memcpy(&f, &b, sizeof f);
            if (std::isnan(f)) {
                continue;
            }
            const std::uint16_t ours = floatToHalf(f);
            const std::uint16_t theirs = processorHalf(f);
            if (ours != theirs) {
                ADD_FAILURE() << f << ": " << ours << " against " << theirs;
                ++wrong;
            }
        }
    }
}

} // namespace
} // namespace quorrel
