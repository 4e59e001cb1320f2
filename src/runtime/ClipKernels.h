#pragma once

#include <cstddef>

// The element-wise steps of a CLIP forward pass that BLAS does not cover. Each comes in a plain
// form and in AVX2/FMA and AVX-512 forms; the widest the processor runs is chosen once, at first
// use. All are pure functions of their arguments (safe on any number of threads).
namespace quorrel::ClipKernels {

// The instruction sets the kernels (here and in the packed weight product) come in, narrowest
// first.
enum class Path { plain, avx2, avx512 };

// True when this processor runs `path` (avx2: AVX2, FMA and F16C; avx512: AVX-512 F as well).
bool runs(Path path);
// The path in force: the widest this processor runs, or a narrower one named by the environment
// variable QUORREL_CLIP_KERNELS ("plain", "avx2" or "avx512"; a path the processor lacks gives
// the widest it has, as does any other value). Read once, at first use.
Path active();
const char* name(Path path);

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

// The forms of one path, for comparing them (softmax wants n >= 1 here).
struct Forms {
    void (*layerNorm)(const float* x, float* y, std::size_t n, const float* weight,
                      const float* bias, float eps);
    void (*quickGelu)(float* x, std::size_t n);
    void (*gelu)(float* x, std::size_t n);
    void (*softmax)(float* x, std::size_t n);
    void (*add)(float* y, const float* x, std::size_t n);
};
const Forms& forms(Path path);

} // namespace quorrel::ClipKernels
