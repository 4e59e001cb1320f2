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

    PackedMatrix() = default;
    PackedMatrix(const float* b, int k, int n, int ldb);

    int depth() const { return m_k; }
    int columns() const { return m_n; }
    int panels() const { return (m_n + panelWidth - 1) / panelWidth; }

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
        void operator()(float* p) const { std::free(p); }
    };

    const float* block(int k0, int panel) const;

    int m_k = 0;
    int m_n = 0;
    std::unique_ptr<float[], Free> m_data;
};

} // namespace quorrel
