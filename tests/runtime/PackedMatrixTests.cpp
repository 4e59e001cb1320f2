#include "runtime/PackedMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace quorrel {
namespace {

struct Shape {
    int m;
    int k;
    int n;
};

// Shapes that are not multiples of the kernel's rows, panel width or depth block, with padded
// strides on every matrix, against a plain double-precision product.
TEST(PackedMatrix, EqualsThePlainProductOnOddShapes) {
    const Shape shapes[] = {{1, 1, 1},     {1, 300, 17}, {5, 17, 40},  {7, 257, 33},
                            {13, 513, 15}, {50, 96, 48}, {6, 256, 16}, {11, 3, 70}};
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
        std::vector<double> expected(start.begin(), start.end());
        for (int i = 0; i < s.m; ++i) {
            for (int j = 0; j < s.n; ++j) {
                for (int p = 0; p < s.k; ++p) {
                    expected[i * ldc + j] += double(a[i * lda + p]) * b[p * ldb + j];
                }
            }
        }
        const PackedMatrix packed(b.data(), s.k, s.n, ldb);
        ASSERT_EQ(packed.panels(), (s.n + 15) / 16);
        for (const auto kernel : {PackedMatrix::Kernel::best, PackedMatrix::Kernel::plain}) {
            // The whole product, and the same again as two runs of panels (as threads share it).
            const int split = packed.panels() / 2;
            std::vector<float> whole = start;
            std::vector<float> halves = start;
            packed.multiplyAdd(s.m, a.data(), lda, whole.data(), ldc, 0, packed.panels(), kernel);
            packed.multiplyAdd(s.m, a.data(), lda, halves.data(), ldc, split, packed.panels(),
                               kernel);
            packed.multiplyAdd(s.m, a.data(), lda, halves.data(), ldc, 0, split, kernel);
            const std::string what = std::to_string(s.m) + "x" + std::to_string(s.k) + "x" +
                                     std::to_string(s.n) +
                                     (kernel == PackedMatrix::Kernel::best ? " best" : " plain");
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

} // namespace
} // namespace quorrel
