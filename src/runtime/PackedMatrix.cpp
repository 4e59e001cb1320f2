/*
 * Copies a weight matrix into 16-column panels once and then adds products A * B onto C. The
 * constructor fixes the layout through pack; multiplyAdd picks the stored weight type, and
 * multiplyPanels walks depth blocks, then panels, then groups of rows, handing each tile to the
 * kernel of the chosen path. A kernel loads its tile of C, adds one depth block and stores it
 * back, so the partial sums live in C between depth blocks and the caller must set C's starting
 * values. pack and multiplyPanels compute block positions with the same formula and must change
 * together.
 */
#include "runtime/PackedMatrix.h"

#include "runtime/Intrinsics.h"
#include "runtime/Safetensors.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quorrel {

namespace {

// Rows of A per kernel call: AVX2, 12 accumulators of 8 floats (the plain loop alike); AVX-512,
// 24 accumulators of 16 floats, of its 32 registers.
constexpr int maxRows = 6;
constexpr int maxRowsWide = 12;
// One panel row is two AVX2 registers or one AVX-512 register of floats; the kernels are written
// for exactly this width.
constexpr int width = PackedMatrix::panelWidth;

// The stored weights: f32 as they are, f16 widened exactly.
inline float widen(float w) {
    return w;
}
inline float widen(std::uint16_t w) {
    return halfToFloat(w);
}

// ---- plain form ----

template <typename W>
void blockPlain(int rows, int k, const float* a, std::size_t lda, const W* panel, float* c,
                std::size_t ldc, int columns) {
    float acc[maxRows][width];
    for (int r = 0; r < rows; ++r) {
        std::memcpy(acc[r], c + r * ldc, columns * sizeof(float));
        // The accumulators are always full width so the inner loop has a fixed length. Lanes past
        // `columns` start at zero, meet the panel's zero padding and are not copied back.
        std::fill(acc[r] + columns, acc[r] + width, 0.0f);
    }
    for (int p = 0; p < k; ++p) {
        float b[width];
        for (int j = 0; j < width; ++j) {
            b[j] = widen(panel[p * width + j]);
        }
        for (int r = 0; r < rows; ++r) {
            // A is read at its own row stride, while the panel is read straight through, one row
            // of 16 weights per depth.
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

#define QUORREL_AVX2 __attribute__((target("avx2,fma,f16c")))

// Eight weights from an aligned panel row.
QUORREL_AVX2 inline __m256 load8(const float* w) {
    // Needs 32-byte alignment: a row of 16 floats takes 64 bytes of a buffer aligned to 64, so
    // both of its halves qualify.
    return _mm256_load_ps(w);
}
QUORREL_AVX2 inline __m256 load8(const std::uint16_t* w) {
    // Eight half-precision weights take 16 bytes, so both halves of a 32-byte panel row meet the
    // 16-byte alignment this load needs.
    return _mm256_cvtph_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(w)));
}

// R rows of A against one panel block; C's tile held in registers for the whole depth.
template <int R, typename W>
QUORREL_AVX2 void blockAvx(int k, const float* a, std::size_t lda, const W* panel, float* c,
                           std::size_t ldc, int columns) {
    // A tile narrower than the panel goes through a full-width copy.
    alignas(32) float edge[R][width];
    float* out = c;
    std::size_t ldo = ldc;
    // With n = 20 the second panel has 4 real columns. Loading or storing 16 floats directly in C
    // would run past the end of its row, so the 4 are copied into edge and the kernel works there
    // with a row stride of 16.
    if (columns != width) {
        for (int r = 0; r < R; ++r) {
            std::memcpy(edge[r], c + r * ldc, columns * sizeof(float));
            std::fill(edge[r] + columns, edge[r] + width, 0.0f);
        }
        out = edge[0];
        ldo = width;
    }
    // At R = 6 these are 12 registers; two for the weights and one for the broadcast value make 15
    // of the 16 that AVX2 has.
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
        // Takes depths in pairs, even ones into lo and hi, odd ones into lo2 and hi2. With k = 5
        // it covers depths 0 to 3 and leaves depth 4 to the general loop below.
        for (; p + 2 <= k; p += 2) {
            const __m256 x0 = _mm256_broadcast_ss(a + p);
            const __m256 x1 = _mm256_broadcast_ss(a + p + 1);
            lo[0] = _mm256_fmadd_ps(x0, load8(panel + p * width), lo[0]);
            hi[0] = _mm256_fmadd_ps(x0, load8(panel + p * width + 8), hi[0]);
            lo2 = _mm256_fmadd_ps(x1, load8(panel + (p + 1) * width), lo2);
            hi2 = _mm256_fmadd_ps(x1, load8(panel + (p + 1) * width + 8), hi2);
        }
        // The second pair of chains started from zero, not from C, so folding it in here counts
        // C's old values once.
        lo[0] = _mm256_add_ps(lo[0], lo2);
        hi[0] = _mm256_add_ps(hi[0], hi2);
    }
    for (; p < k; ++p) {
        const __m256 b0 = load8(panel + p * width);
        const __m256 b1 = load8(panel + p * width + 8);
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
    // Only the real columns go back to C; the padding lanes of edge are dropped.
    if (columns != width) {
        for (int r = 0; r < R; ++r) {
            std::memcpy(c + r * ldc, edge[r], columns * sizeof(float));
        }
    }
}

// Turns the run-time row count into the compile-time R through a table: 4 rows use entry 3. rows
// must be 1 to 6, which the split in multiplyPanels guarantees.
template <typename W>
void blockAvx(int rows, int k, const float* a, std::size_t lda, const W* panel, float* c,
              std::size_t ldc, int columns) {
    using Kernel = void (*)(int, const float*, std::size_t, const W*, float*, std::size_t, int);
    static constexpr Kernel kernels[maxRows] = {blockAvx<1, W>, blockAvx<2, W>, blockAvx<3, W>,
                                                blockAvx<4, W>, blockAvx<5, W>, blockAvx<6, W>};
    kernels[rows - 1](k, a, lda, panel, c, ldc, columns);
}

// ---- AVX-512 form ----

#define QUORREL_AVX512 __attribute__((target("avx512f,avx2,fma,f16c")))

// Sixteen weights from an aligned panel row.
QUORREL_AVX512 inline __m512 load16(const float* w) {
    // Needs 64-byte alignment, which each f32 panel row has because it is exactly 64 bytes long.
    return _mm512_load_ps(w);
}
QUORREL_AVX512 inline __m512 load16(const std::uint16_t* w) {
    // A half-precision panel row is 32 bytes, matching the 32-byte alignment of this load.
    return _mm512_cvtph_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(w)));
}

// R rows of A against P (1 or 2) neighbouring panel blocks, `stride` floats apart; C's tile held
// in registers for the whole depth, its columns past `columns` masked off.
template <int R, int P, typename W>
QUORREL_AVX512 void blockAvx512(int k, const float* a, std::size_t lda, const W* panel,
                                std::size_t stride, float* c, std::size_t ldc, int columns) {
    __mmask16 mask[P];
    for (int q = 0; q < P; ++q) {
        // For 20 columns and P = 2, n is 16 and then 4, giving the masks 0xffff and 0x000f. The
        // shift is done in 32 bits, so n = 16 still yields all sixteen ones.
        const int n = std::clamp(columns - q * width, 0, width);
        mask[q] = static_cast<__mmask16>((1u << n) - 1u);
    }
    __m512 acc[R][P];
#pragma GCC unroll 12
    for (int r = 0; r < R; ++r) {
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q) {
            // Masked-off lanes are neither read from memory nor left undefined: they become zero,
            // so a narrow tile needs no edge copy.
            acc[r][q] = _mm512_maskz_loadu_ps(mask[q], c + r * ldc + q * width);
        }
    }
    int p = 0;
    if constexpr (R == 1) {
        // One row is one or two dependent chains: run as many more over alternate depths.
        __m512 odd[P];
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q) {
            odd[q] = _mm512_setzero_ps();
        }
        for (; p + 2 <= k; p += 2) {
            const __m512 x0 = _mm512_set1_ps(a[p]);
            const __m512 x1 = _mm512_set1_ps(a[p + 1]);
#pragma GCC unroll 2
            for (int q = 0; q < P; ++q) {
                // The second panel's block for the same depths begins one stride further on, so
                // both are read at the same row offset.
                const W* b = panel + q * stride + p * width;
                acc[0][q] = _mm512_fmadd_ps(x0, load16(b), acc[0][q]);
                odd[q] = _mm512_fmadd_ps(x1, load16(b + width), odd[q]);
            }
        }
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q) {
            acc[0][q] = _mm512_add_ps(acc[0][q], odd[q]);
        }
    }
    // Handles every depth when R is above 1, and just the leftover one of an odd k when R is 1.
    for (; p < k; ++p) {
        __m512 b[P];
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q) {
            b[q] = load16(panel + q * stride + p * width);
        }
#pragma GCC unroll 12
        for (int r = 0; r < R; ++r) {
            const __m512 x = _mm512_set1_ps(a[r * lda + p]);
#pragma GCC unroll 2
            for (int q = 0; q < P; ++q) {
                acc[r][q] = _mm512_fmadd_ps(x, b[q], acc[r][q]);
            }
        }
    }
#pragma GCC unroll 12
    for (int r = 0; r < R; ++r) {
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q) {
            // The masked store leaves whatever lies past the last real column untouched.
            _mm512_mask_storeu_ps(c + r * ldc + q * width, mask[q], acc[r][q]);
        }
    }
}

// The same table dispatch for 1 to 12 rows, with the number of panels P fixed by the caller.
template <int P, typename W>
void blockAvx512(int rows, int k, const float* a, std::size_t lda, const W* panel,
                 std::size_t stride, float* c, std::size_t ldc, int columns) {
    using Kernel =
        void (*)(int, const float*, std::size_t, const W*, std::size_t, float*, std::size_t, int);
    static constexpr Kernel kernels[maxRowsWide] = {
        blockAvx512<1, P, W>, blockAvx512<2, P, W>,  blockAvx512<3, P, W>,  blockAvx512<4, P, W>,
        blockAvx512<5, P, W>, blockAvx512<6, P, W>,  blockAvx512<7, P, W>,  blockAvx512<8, P, W>,
        blockAvx512<9, P, W>, blockAvx512<10, P, W>, blockAvx512<11, P, W>, blockAvx512<12, P, W>};
    kernels[rows - 1](k, a, lda, panel, stride, c, ldc, columns);
}

// C += A * B over panels [panelBegin, panelEnd) of weights stored as W, with `path`'s kernel.
template <typename W>
void multiplyPanels(const W* data, int depthTotal, int n, int m, const float* a, std::size_t lda,
                    float* c, std::size_t ldc, int panelBegin, int panelEnd,
                    ClipKernels::Path path) {
    // Counts the panels of the whole matrix, not of this run, because the start of a depth block
    // depends on the full width.
    const int panels = (n + width - 1) / width;
    const bool wide = path == ClipKernels::Path::avx512;
    // AVX-512 takes two panels at a time (the blocks of one depth are neighbours).
    const int step = PackedMatrix::panelsPerCall(path);
    // The rows in as few blocks of at most the kernel's rows as possible, of nearly equal sizes.
    const int most = wide ? maxRowsWide : maxRows;
    // With most = 6, 13 rows give 3 blocks of 5, 4 and 4 rows instead of 6, 6 and 1, which avoids
    // a wasteful one-row call.
    const int blocks = (m + most - 1) / most;
    for (int k0 = 0; k0 < depthTotal; k0 += PackedMatrix::depthBlock) {
        const int depth = std::min(PackedMatrix::depthBlock, depthTotal - k0);
        const std::size_t stride = static_cast<std::size_t>(depth) * width;
        // All k0 earlier rows, padded to panels * width weights each, come before this depth
        // block.
        const W* first = data + static_cast<std::size_t>(k0) * panels * width;
        for (int panel = panelBegin; panel < panelEnd; panel += step) {
            const W* packed = first + panel * stride;
            const int j0 = panel * width;
            // An odd run ends with a single panel, so the kernel never reaches a panel beyond
            // panelEnd.
            const int pair = wide && panel + 1 < panelEnd ? 2 : 1;
            // Cuts off the padding of the last panel: with n = 20 and j0 = 16, 4 columns remain.
            const int columns = std::min(pair * width, n - j0);
            int r0 = 0;
            for (int i = 0; i < blocks; ++i) {
                const int rows = m / blocks + (i < m % blocks ? 1 : 0);
                // A moves along its columns with the depth block, whereas C keeps its columns, so
                // successive blocks add to the same tile.
                const float* ab = a + r0 * lda + k0;
                float* cb = c + r0 * ldc + j0;
                switch (path) {
                case ClipKernels::Path::avx512:
                    if (pair == 2) {
                        blockAvx512<2>(rows, depth, ab, lda, packed, stride, cb, ldc, columns);
                    } else {
                        blockAvx512<1>(rows, depth, ab, lda, packed, stride, cb, ldc, columns);
                    }
                    break;
                case ClipKernels::Path::avx2:
                    blockAvx(rows, depth, ab, lda, packed, cb, ldc, columns);
                    break;
                default:
                    blockPlain(rows, depth, ab, lda, packed, cb, ldc, columns);
                    break;
                }
                r0 += rows;
            }
        }
    }
}

// Writes B in the order multiplyPanels reads it, converting each weight with `narrow`. ldb is the
// row stride of the source, which may exceed n.
template <typename W> void pack(const float* b, int k, int n, int ldb, W* out, W (*narrow)(float)) {
    const int panels = (n + width - 1) / width;
    for (int k0 = 0; k0 < k; k0 += PackedMatrix::depthBlock) {
        const int depth = std::min(PackedMatrix::depthBlock, k - k0);
        for (int panel = 0; panel < panels; ++panel) {
            // For k = 600 and n = 20 there are 2 panels; the block at k0 = 256, panel 1 starts at
            // 256 * 2 * 16 + 1 * 256 * 16 = 12288 weights.
            W* block = out + static_cast<std::size_t>(k0) * panels * width +
                       static_cast<std::size_t>(panel) * depth * width;
            const int j0 = panel * width;
            const int columns = std::min(width, n - j0);
            for (int p = 0; p < depth; ++p) {
                const float* row = b + static_cast<std::size_t>(k0 + p) * ldb + j0;
                for (int j = 0; j < width; ++j) {
                    // Columns past the matrix are filled with zero without reading the source,
                    // whose row may end there.
                    block[p * width + j] = narrow(j < columns ? row[j] : 0.0f);
                }
            }
        }
    }
}

// The f32 counterpart of floatToHalf, so that pack serves both precisions.
float keep(float w) {
    return w;
}

} // namespace

// The static is initialised once, even with several threads calling. Only the exact text "f32"
// selects full precision; an unset variable or any other value gives f16.
PackedMatrix::Precision PackedMatrix::defaultPrecision() {
    static const Precision precision = [] {
        const char* wanted = std::getenv("QUORREL_CLIP_WEIGHTS");
        return wanted && std::strcmp(wanted, "f32") == 0 ? Precision::f32 : Precision::f16;
    }();
    return precision;
}

PackedMatrix::PackedMatrix(const float* b, int k, int n, int ldb, Precision precision)
    : m_k(k), m_n(n), m_precision(precision) {
    // panels() reads m_n, which the initialiser list has already set.
    const std::size_t count = static_cast<std::size_t>(k) * panels() * width;
    const std::size_t element = precision == Precision::f16 ? 2 : 4;
    // aligned_alloc wants a size that is a multiple of the alignment, so the bytes are rounded up
    // to 64: a 1 x 1 matrix in f16 needs 32 and gets 64. The minimum keeps an empty matrix from
    // requesting zero bytes.
    m_bytes = std::max<std::size_t>(64, (count * element + 63) / 64 * 64);
    m_data.reset(std::aligned_alloc(64, m_bytes));
    if (!m_data) {
        throw std::bad_alloc();
    }
    if (precision == Precision::f16) {
        pack(b, k, n, ldb, static_cast<std::uint16_t*>(m_data.get()), floatToHalf);
    } else {
        pack(b, k, n, ldb, static_cast<float*>(m_data.get()), keep);
    }
}

// `c` points at column 0 of the whole result even when the run starts at a later panel, since the
// column offset is added inside. Calls on disjoint panel runs write disjoint columns, so threads
// can share one C.
void PackedMatrix::multiplyAdd(int m, const float* a, std::size_t lda, float* c, std::size_t ldc,
                               int panelBegin, int panelEnd, ClipKernels::Path path) const {
    if (m <= 0 || panelBegin >= panelEnd) {
        return;
    }
    // The buffer is untyped; m_precision is the sole record of its element type and must match
    // what the constructor packed.
    if (m_precision == Precision::f16) {
        multiplyPanels(static_cast<const std::uint16_t*>(m_data.get()), m_k, m_n, m, a, lda, c, ldc,
                       panelBegin, panelEnd, path);
    } else {
        multiplyPanels(static_cast<const float*>(m_data.get()), m_k, m_n, m, a, lda, c, ldc,
                       panelBegin, panelEnd, path);
    }
}

} // namespace quorrel
