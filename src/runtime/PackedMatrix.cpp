#include "runtime/PackedMatrix.h"

#include "runtime/ClipKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace quorrel {

namespace {

constexpr int maxRows = 6; // rows of A per kernel call: 12 accumulators of 8 floats
constexpr int width = PackedMatrix::panelWidth;

// ---- plain form ----

void blockPlain(int rows, int k, const float* a, std::size_t lda, const float* panel, float* c,
                std::size_t ldc, int columns) {
    float acc[maxRows][width];
    for (int r = 0; r < rows; ++r) {
        std::memcpy(acc[r], c + r * ldc, columns * sizeof(float));
        std::fill(acc[r] + columns, acc[r] + width, 0.0f);
    }
    for (int p = 0; p < k; ++p) {
        const float* b = panel + p * width;
        for (int r = 0; r < rows; ++r) {
            const float x = a[r * lda + p];
            for (int j = 0; j < width; ++j) {
                acc[r][j] += x * b[j];
            }
        }
    }
    for (int r = 0; r < rows; ++r) {
        std::memcpy(c + r * ldc, acc[r], columns * sizeof(float));
    }
}

// ---- AVX2 form ----

#define QUORREL_AVX2 __attribute__((target("avx2,fma")))

// R rows of A against one panel block; C's tile held in registers for the whole depth.
template <int R>
QUORREL_AVX2 void blockAvx(int k, const float* a, std::size_t lda, const float* panel, float* c,
                           std::size_t ldc, int columns) {
    // A tile narrower than the panel goes through a full-width copy.
    alignas(32) float edge[R][width];
    float* out = c;
    std::size_t ldo = ldc;
    if (columns != width) {
        for (int r = 0; r < R; ++r) {
            std::memcpy(edge[r], c + r * ldc, columns * sizeof(float));
            std::fill(edge[r] + columns, edge[r] + width, 0.0f);
        }
        out = edge[0];
        ldo = width;
    }
    __m256 lo[R];
    __m256 hi[R];
#pragma GCC unroll 6
    for (int r = 0; r < R; ++r) {
        lo[r] = _mm256_loadu_ps(out + r * ldo);
        hi[r] = _mm256_loadu_ps(out + r * ldo + 8);
    }
    int p = 0;
    if constexpr (R == 1) {
        // One row is two dependent chains: run two more over alternate depths to hide the
        // multiply-add latency.
        __m256 lo2 = _mm256_setzero_ps();
        __m256 hi2 = _mm256_setzero_ps();
        for (; p + 2 <= k; p += 2) {
            const __m256 x0 = _mm256_broadcast_ss(a + p);
            const __m256 x1 = _mm256_broadcast_ss(a + p + 1);
            lo[0] = _mm256_fmadd_ps(x0, _mm256_load_ps(panel + p * width), lo[0]);
            hi[0] = _mm256_fmadd_ps(x0, _mm256_load_ps(panel + p * width + 8), hi[0]);
            lo2 = _mm256_fmadd_ps(x1, _mm256_load_ps(panel + (p + 1) * width), lo2);
            hi2 = _mm256_fmadd_ps(x1, _mm256_load_ps(panel + (p + 1) * width + 8), hi2);
        }
        lo[0] = _mm256_add_ps(lo[0], lo2);
        hi[0] = _mm256_add_ps(hi[0], hi2);
    }
    for (; p < k; ++p) {
        const __m256 b0 = _mm256_load_ps(panel + p * width);
        const __m256 b1 = _mm256_load_ps(panel + p * width + 8);
#pragma GCC unroll 6
        for (int r = 0; r < R; ++r) {
            const __m256 x = _mm256_broadcast_ss(a + r * lda + p);
            lo[r] = _mm256_fmadd_ps(x, b0, lo[r]);
            hi[r] = _mm256_fmadd_ps(x, b1, hi[r]);
        }
    }
#pragma GCC unroll 6
    for (int r = 0; r < R; ++r) {
        _mm256_storeu_ps(out + r * ldo, lo[r]);
        _mm256_storeu_ps(out + r * ldo + 8, hi[r]);
    }
    if (columns != width) {
        for (int r = 0; r < R; ++r) {
            std::memcpy(c + r * ldc, edge[r], columns * sizeof(float));
        }
    }
}

void blockAvx(int rows, int k, const float* a, std::size_t lda, const float* panel, float* c,
              std::size_t ldc, int columns) {
    switch (rows) {
    case 1:
        return blockAvx<1>(k, a, lda, panel, c, ldc, columns);
    case 2:
        return blockAvx<2>(k, a, lda, panel, c, ldc, columns);
    case 3:
        return blockAvx<3>(k, a, lda, panel, c, ldc, columns);
    case 4:
        return blockAvx<4>(k, a, lda, panel, c, ldc, columns);
    case 5:
        return blockAvx<5>(k, a, lda, panel, c, ldc, columns);
    default:
        return blockAvx<6>(k, a, lda, panel, c, ldc, columns);
    }
}

} // namespace

PackedMatrix::PackedMatrix(const float* b, int k, int n, int ldb) : m_k(k), m_n(n) {
    const std::size_t count = static_cast<std::size_t>(k) * panels() * width;
    const std::size_t bytes = std::max<std::size_t>(64, (count * sizeof(float) + 63) / 64 * 64);
    m_data.reset(static_cast<float*>(std::aligned_alloc(64, bytes)));
    if (!m_data) {
        throw std::bad_alloc();
    }
    for (int k0 = 0; k0 < k; k0 += depthBlock) {
        const int depth = std::min(depthBlock, k - k0);
        for (int panel = 0; panel < panels(); ++panel) {
            float* out = const_cast<float*>(block(k0, panel));
            const int j0 = panel * width;
            const int columns = std::min(width, n - j0);
            for (int p = 0; p < depth; ++p) {
                const float* row = b + static_cast<std::size_t>(k0 + p) * ldb + j0;
                std::memcpy(out + p * width, row, columns * sizeof(float));
                std::fill(out + p * width + columns, out + (p + 1) * width, 0.0f);
            }
        }
    }
}

const float* PackedMatrix::block(int k0, int panel) const {
    const int depth = std::min(depthBlock, m_k - k0);
    return m_data.get() + static_cast<std::size_t>(k0) * panels() * width +
           static_cast<std::size_t>(panel) * depth * width;
}

void PackedMatrix::multiplyAdd(int m, const float* a, std::size_t lda, float* c, std::size_t ldc,
                               int panelBegin, int panelEnd, Kernel kernel) const {
    if (m <= 0 || panelBegin >= panelEnd) {
        return;
    }
    const bool vector = kernel == Kernel::best && ClipKernels::vectorised();
    // The rows in as few blocks of at most maxRows as possible, of nearly equal sizes.
    const int blocks = (m + maxRows - 1) / maxRows;
    for (int k0 = 0; k0 < m_k; k0 += depthBlock) {
        const int depth = std::min(depthBlock, m_k - k0);
        for (int panel = panelBegin; panel < panelEnd; ++panel) {
            const float* packed = block(k0, panel);
            const int j0 = panel * width;
            const int columns = std::min(width, m_n - j0);
            int r0 = 0;
            for (int i = 0; i < blocks; ++i) {
                const int rows = m / blocks + (i < m % blocks ? 1 : 0);
                const float* ab = a + r0 * lda + k0;
                float* cb = c + r0 * ldc + j0;
                if (vector) {
                    blockAvx(rows, depth, ab, lda, packed, cb, ldc, columns);
                } else {
                    blockPlain(rows, depth, ab, lda, packed, cb, ldc, columns);
                }
                r0 += rows;
            }
        }
    }
}

} // namespace quorrel
