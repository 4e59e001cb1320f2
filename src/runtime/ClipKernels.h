#pragma once

#include <cstddef>

// The element-wise steps of a CLIP forward pass that BLAS does not cover. Each has an AVX2/FMA
// form, chosen once at run time when the processor has it, and a plain form otherwise. All are
// pure functions of their arguments (safe on any number of threads).
namespace quorrel::ClipKernels {

// y = (x - mean(x)) / sqrt(var(x) + eps) * weight + bias, for one row of n values.
void layerNorm(const float* x, float* y, std::size_t n, const float* weight, const float* bias,
               float eps);
// In place: x * sigmoid(1.702 x).
void quickGelu(float* x, std::size_t n);
// In place: x * (1 + erf(x / sqrt 2)) / 2.
void gelu(float* x, std::size_t n);
// In place over the first n values: exp(x - max) / sum.
void softmax(float* x, std::size_t n);
// y += x, n values.
void add(float* y, const float* x, std::size_t n);
// Each of `rows` rows of `n` values (row stride `stride`) set to `bias`.
void fillRows(float* y, std::size_t rows, std::size_t n, std::size_t stride, const float* bias);

// True when the AVX2 forms are in use (here and in the packed weight product).
bool vectorised();

} // namespace quorrel::ClipKernels
