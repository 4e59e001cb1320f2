#pragma once

#include "runtime/ClipKernels.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace quorrel {

// A weight matrix B (k x n, row-major) copied once into the layout the product kernel reads:
// panels of 16 columns (the last one padded with zeros), and each panel cut along k into blocks
// that stay in the level-1 cache while every row of A passes over them. Stored block by block,
// so that one thread's run of panels within a block is one contiguous stream.
//
// multiplyAdd computes C += A * B for a few rows of A (a token sequence) with the kernel of the
// path in force (ClipKernels::active()): AVX-512, up to 12 rows by two panels at a time; AVX2/FMA,
// 6 rows by one panel; or a plain loop, all over the same layout. Read-only after construction:
// any number of threads may multiply at once.
class PackedMatrix {
public:
    static constexpr int panelWidth = 16;
    static constexpr int depthBlock = 256;

    // How the weights are stored: as given, or rounded to half precision (half the memory;
    // every kernel widens them to f32 as it reads them).
    enum class Precision { f32, f16 };
    // f16 unless the environment variable QUORREL_CLIP_WEIGHTS is "f32". Read once.
    static Precision defaultPrecision();

    PackedMatrix() = default;
    PackedMatrix(const float* b, int k, int n, int ldb, Precision precision = defaultPrecision());

    int depth() const { return m_k; }
    int columns() const { return m_n; }
    Precision precision() const { return m_precision; }
    std::size_t bytes() const { return m_bytes; }
    int panels() const { return (m_n + panelWidth - 1) / panelWidth; }
    // The panels one kernel call of `path` takes at a time: a run of panels that is a multiple
    // of it (or ends at the last panel) goes through that kernel only.
    static int panelsPerCall(ClipKernels::Path path) {
        return path == ClipKernels::Path::avx512 ? 2 : 1;
    }

    // C[:, j] += sum over p of A[:, p] * B[p, j], for the m rows of A (m x k, row stride lda)
    // and C (row stride ldc), over the columns of panels [panelBegin, panelEnd), with the kernel
    // of `path` (one the processor runs).
    void multiplyAdd(int m, const float* a, std::size_t lda, float* c, std::size_t ldc,
                     int panelBegin, int panelEnd, ClipKernels::Path path) const;
    void multiplyAdd(int m, const float* a, std::size_t lda, float* c, std::size_t ldc,
                     int panelBegin, int panelEnd) const {
        multiplyAdd(m, a, lda, c, ldc, panelBegin, panelEnd, ClipKernels::active());
    }
    void multiplyAdd(int m, const float* a, std::size_t lda, float* c, std::size_t ldc) const {
        multiplyAdd(m, a, lda, c, ldc, 0, panels());
    }

private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };

    int m_k = 0;
    int m_n = 0;
    Precision m_precision = Precision::f32;
    std::size_t m_bytes = 0;
    std::unique_ptr<void, Free> m_data;
};

} // namespace quorrel
