/*
 * Normalises rows, applies the activations and softmax, and adds rows for a transformer pass over
 * float arrays, with the same steps written three times at different vector widths. A call to a
 * public kernel asks active() for the path, takes that path's function table from forms() and
 * jumps through it. The path is settled by choose() on the first call and kept in a function-local
 * static, the only state the kernels depend on. The AVX2 forms work in blocks of 8 and finish the
 * tail with scalar code, while the AVX-512 forms mask the last block of 16. Results can differ
 * slightly between paths, because the vector forms approximate exp and erf and sum in another
 * order.
 */
#include "runtime/ClipKernels.h"

#include "runtime/Intrinsics.h"

#include <cpuid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quorrel::ClipKernels {

namespace {

// ---- plain forms ----

void layerNormPlain(const float* x, float* y, std::size_t n, const float* w, const float* b,
                    float eps) {
    // Both statistics are complete before the first write, and y[i] needs only x[i], so y may be
    // the same array as x. For x = {1, 3} the mean is 2 and the variance, divided by n rather than
    // n - 1, is 1, which gives about {-1, 1} before weight and bias.
    float mean = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        mean += x[i];
    }
    mean /= static_cast<float>(n);
    float var = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float d = x[i] - mean;
        var += d * d;
    }
    var /= static_cast<float>(n);
    // With a positive eps inside the root, a row of equal values does not divide by zero: its
    // differences are 0 and the output is just the bias.
    const float inv = 1.0f / std::sqrt(var + eps);
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = (x[i] - mean) * inv * w[i] + b[i];
    }
}

// The sigmoid is folded into one division. For a large negative input the exponential overflows to
// infinity and the quotient becomes -0, which is the right limit: x = -100 needs exp(170.2).
void quickGeluPlain(float* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = x[i] / (1.0f + std::exp(-1.702f * x[i]));
    }
}

// The constant is 1 / sqrt 2. For x = 1, erf(0.7071) is about 0.6827, so the result is 0.5 *
// 1.6827, about 0.841.
void geluPlain(float* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * 0.70710678118654752f));
    }
}

// Subtracting the maximum makes the largest exponent 0, so no finite row can overflow and the sum
// is at least 1. {1000, 1000} becomes {1, 1} and then {0.5, 0.5}, where exp(1000) itself would be
// infinite. Reads x[0], so n must be at least 1.
void softmaxPlain(float* x, std::size_t n) {
    float top = x[0];
    for (std::size_t i = 1; i < n; ++i) {
        top = std::max(top, x[i]);
    }
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = std::exp(x[i] - top);
        sum += x[i];
    }
    const float inv = 1.0f / sum;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] *= inv;
    }
}

void addPlain(float* y, const float* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        y[i] += x[i];
    }
}

// ---- AVX2 forms ----

#define QUORREL_AVX2 __attribute__((target("avx2,fma")))

// Folds the upper four lanes onto the lower four, then adds neighbours twice: 8 values, 4, 2, 1.
// The order differs from a left-to-right loop, so the last bits may too.
QUORREL_AVX2 inline float horizontalSum(__m256 v) {
    __m128 lo = _mm256_castps256_ps128(v);
    const __m128 hi = _mm256_extractf128_ps(v, 1);
    lo = _mm_add_ps(lo, hi);
    lo = _mm_hadd_ps(lo, lo);
    lo = _mm_hadd_ps(lo, lo);
    return _mm_cvtss_f32(lo);
}

// The same folding with max: upper half onto lower, lanes 2 and 3 onto 0 and 1, then lane 1 onto
// lane 0.
QUORREL_AVX2 inline float horizontalMax(__m256 v) {
    __m128 lo = _mm256_castps256_ps128(v);
    const __m128 hi = _mm256_extractf128_ps(v, 1);
    lo = _mm_max_ps(lo, hi);
    lo = _mm_max_ps(lo, _mm_movehl_ps(lo, lo));
    lo = _mm_max_ss(lo, _mm_shuffle_ps(lo, lo, 1));
    return _mm_cvtss_f32(lo);
}

// exp(x) to about 2 ulp over the float range (Cephes' expf polynomial after reducing by ln 2).
QUORREL_AVX2 inline __m256 exp256(__m256 x) {
    // The limits keep n below between -126 and 127, so the exponent field built from it stays
    // within 1 to 254, a normal float. Without them a large input would spill into the sign bit.
    // The result therefore never reaches 0 or infinity.
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.3f)), _mm256_set1_ps(88.3f));
    // Splits x into n * ln 2 + r with n whole, so that exp(x) = 2^n * exp(r) and r stays within
    // about 0.35 of zero. For x = 1, n is 1 and r is 0.307; exp(r) is 1.359, and doubled it gives
    // 2.718.
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // ln 2 is taken off in two parts. The first is 355/512, short enough that n times it is exact
    // in a float; the second, negative, corrects the remainder. A single rounded constant would
    // cost r its low bits when n is large.
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    // Up to here p approximates (exp(r) - 1 - r) / r^2, so this step multiplies by r^2 and adds
    // the first two terms of the series.
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    // Makes 2^n by writing n + 127 into the exponent bits, which start at bit 23. For n = 1 that
    // is 128 << 23, the bit pattern of 2.0f.
    const __m256i e =
        _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(e));
}

// erf(x) with an absolute error below 1.5e-7 (Abramowitz and Stegun 7.1.26).
QUORREL_AVX2 inline __m256 erf256(__m256 x) {
    // -0.0f has only the sign bit set. erf is odd, so the formula runs on the absolute value and
    // the sign is put back at the end.
    const __m256 signMask = _mm256_set1_ps(-0.0f);
    const __m256 sign = _mm256_and_ps(x, signMask);
    const __m256 a = _mm256_andnot_ps(signMask, x);
    const __m256 t = _mm256_div_ps(
        _mm256_set1_ps(1.0f), _mm256_fmadd_ps(a, _mm256_set1_ps(0.3275911f), _mm256_set1_ps(1.0f)));
    __m256 p = _mm256_set1_ps(1.061405429f);
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-1.453152027f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(1.421413741f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-0.284496736f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(0.254829592f));
    p = _mm256_mul_ps(p, t);
    // For large a the clamp in exp256 leaves a tiny positive factor instead of 0, which vanishes
    // when taken from 1, so y still rounds to 1.
    const __m256 e = exp256(_mm256_sub_ps(_mm256_setzero_ps(), _mm256_mul_ps(a, a)));
    const __m256 y = _mm256_fnmadd_ps(p, e, _mm256_set1_ps(1.0f));
    return _mm256_or_ps(y, sign);
}

// Three sweeps: mean, variance, output. Each takes whole blocks of 8 and then goes on from the
// same i one value at a time; n = 20 gives blocks at 0 and 8 and a tail of 16 to 19. As in the
// plain form, y may be x.
QUORREL_AVX2 void layerNormAvx(const float* x, float* y, std::size_t n, const float* w,
                               const float* b, float eps) {
    std::size_t i = 0;
    __m256 acc = _mm256_setzero_ps();
    for (; i + 8 <= n; i += 8) {
        acc = _mm256_add_ps(acc, _mm256_loadu_ps(x + i));
    }
    float sum = horizontalSum(acc);
    for (; i < n; ++i) {
        sum += x[i];
    }
    const float mean = sum / static_cast<float>(n);
    const __m256 m = _mm256_set1_ps(mean);
    acc = _mm256_setzero_ps();
    for (i = 0; i + 8 <= n; i += 8) {
        const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(x + i), m);
        acc = _mm256_fmadd_ps(d, d, acc);
    }
    float var = horizontalSum(acc);
    for (; i < n; ++i) {
        var += (x[i] - mean) * (x[i] - mean);
    }
    var /= static_cast<float>(n);
    const float inv = 1.0f / std::sqrt(var + eps);
    const __m256 s = _mm256_set1_ps(inv);
    for (i = 0; i + 8 <= n; i += 8) {
        const __m256 d = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(x + i), m), s);
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(d, _mm256_loadu_ps(w + i), _mm256_loadu_ps(b + i)));
    }
    for (; i < n; ++i) {
        y[i] = (x[i] - mean) * inv * w[i] + b[i];
    }
}

// The exponential stops growing at exp(88.3), so a very negative input gives a tiny negative
// number where the plain form gives -0. The last n % 8 values go through the plain form.
QUORREL_AVX2 void quickGeluAvx(float* x, std::size_t n) {
    std::size_t i = 0;
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 k = _mm256_set1_ps(-1.702f);
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        const __m256 e = exp256(_mm256_mul_ps(v, k));
        _mm256_storeu_ps(x + i, _mm256_div_ps(v, _mm256_add_ps(one, e)));
    }
    quickGeluPlain(x + i, n - i);
}

// Blocks use the erf approximation and the tail uses std::erf, so the same value can differ in its
// last digits depending on its position in the row.
QUORREL_AVX2 void geluAvx(float* x, std::size_t n) {
    std::size_t i = 0;
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 root = _mm256_set1_ps(0.70710678118654752f);
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        const __m256 e = erf256(_mm256_mul_ps(v, root));
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_mul_ps(half, v), _mm256_add_ps(one, e)));
    }
    geluPlain(x + i, n - i);
}

QUORREL_AVX2 void softmaxAvx(float* x, std::size_t n) {
    std::size_t i = 0;
    float top = x[0];
    // With fewer than 8 values i stays 0 and the scalar loop finds the maximum alone, starting
    // from x[0]. Otherwise the blocks set top and leave i at the start of the tail.
    if (n >= 8) {
        __m256 m = _mm256_loadu_ps(x);
        for (i = 8; i + 8 <= n; i += 8) {
            m = _mm256_max_ps(m, _mm256_loadu_ps(x + i));
        }
        top = horizontalMax(m);
    }
    for (; i < n; ++i) {
        top = std::max(top, x[i]);
    }
    const __m256 t = _mm256_set1_ps(top);
    __m256 acc = _mm256_setzero_ps();
    for (i = 0; i + 8 <= n; i += 8) {
        // Entries more than 87.3 below the maximum, minus infinity included, come out of exp256 as
        // about 1.2e-38 rather than 0, too small to move a sum that is at least 1.
        const __m256 e = exp256(_mm256_sub_ps(_mm256_loadu_ps(x + i), t));
        _mm256_storeu_ps(x + i, e);
        acc = _mm256_add_ps(acc, e);
    }
    float sum = horizontalSum(acc);
    for (; i < n; ++i) {
        x[i] = std::exp(x[i] - top);
        sum += x[i];
    }
    const float inv = 1.0f / sum;
    const __m256 s = _mm256_set1_ps(inv);
    for (i = 0; i + 8 <= n; i += 8) {
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_loadu_ps(x + i), s));
    }
    for (; i < n; ++i) {
        x[i] *= inv;
    }
}

QUORREL_AVX2 void addAvx(float* y, const float* x, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_ps(y + i, _mm256_add_ps(_mm256_loadu_ps(y + i), _mm256_loadu_ps(x + i)));
    }
    addPlain(y + i, x + i, n - i);
}

// ---- AVX-512 forms: the AVX2 ones at twice the width, with masked tails ----

#define QUORREL_AVX512 __attribute__((target("avx512f,avx2,fma")))

// Sets the lowest `left` bits: 5 gives 31, binary 11111. The test for 16 or more also keeps the
// shift below the width of the integer, beyond which it is undefined.
QUORREL_AVX512 inline __mmask16 tailMask(std::size_t left) {
    return static_cast<__mmask16>(left >= 16 ? 0xffffu : (1u << left) - 1u);
}

// exp(x) as exp256, 16 lanes.
QUORREL_AVX512 inline __m512 exp512(__m512 x) {
    // The constants and steps from here on mirror exp256; change both together, or the two paths
    // drift apart.
    x = _mm512_min_ps(_mm512_max_ps(x, _mm512_set1_ps(-87.3f)), _mm512_set1_ps(88.3f));
    const __m512 n = _mm512_roundscale_ps(_mm512_mul_ps(x, _mm512_set1_ps(1.44269504088896341f)),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512 r = _mm512_fnmadd_ps(n, _mm512_set1_ps(0.693359375f), x);
    r = _mm512_fnmadd_ps(n, _mm512_set1_ps(-2.12194440e-4f), r);
    __m512 p = _mm512_set1_ps(1.9875691500e-4f);
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.3981999507e-3f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(8.3334519073e-3f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(4.1665795894e-2f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.6666665459e-1f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(5.0000001201e-1f));
    p = _mm512_fmadd_ps(p, _mm512_mul_ps(r, r), _mm512_add_ps(r, _mm512_set1_ps(1.0f)));
    const __m512i e =
        _mm512_slli_epi32(_mm512_add_epi32(_mm512_cvtps_epi32(n), _mm512_set1_epi32(127)), 23);
    return _mm512_mul_ps(p, _mm512_castsi512_ps(e));
}

// erf(x) as erf256, 16 lanes.
QUORREL_AVX512 inline __m512 erf512(__m512 x) {
    // The sign is handled as integer bits because the float forms of and/or at this width need
    // AVX-512 DQ, while this path asks the processor only for AVX-512 F.
    const __m512i signMask = _mm512_set1_epi32(static_cast<int>(0x80000000u));
    const __m512i bits = _mm512_castps_si512(x);
    const __m512i sign = _mm512_and_epi32(bits, signMask);
    const __m512 a = _mm512_castsi512_ps(_mm512_andnot_epi32(signMask, bits));
    const __m512 t = _mm512_div_ps(
        _mm512_set1_ps(1.0f), _mm512_fmadd_ps(a, _mm512_set1_ps(0.3275911f), _mm512_set1_ps(1.0f)));
    __m512 p = _mm512_set1_ps(1.061405429f);
    p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(-1.453152027f));
    p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(1.421413741f));
    p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(-0.284496736f));
    p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(0.254829592f));
    p = _mm512_mul_ps(p, t);
    const __m512 e = exp512(_mm512_sub_ps(_mm512_setzero_ps(), _mm512_mul_ps(a, a)));
    const __m512 y = _mm512_fnmadd_ps(p, e, _mm512_set1_ps(1.0f));
    return _mm512_castsi512_ps(_mm512_or_epi32(_mm512_castps_si512(y), sign));
}

QUORREL_AVX512 void layerNormAvx512(const float* x, float* y, std::size_t n, const float* w,
                                    const float* b, float eps) {
    __m512 acc = _mm512_setzero_ps();
    for (std::size_t i = 0; i < n; i += 16) {
        // Lanes outside the mask load as 0 and their memory is not touched, so the last block
        // neither reads past the row nor changes the sum.
        acc = _mm512_add_ps(acc, _mm512_maskz_loadu_ps(tailMask(n - i), x + i));
    }
    const float mean = _mm512_reduce_add_ps(acc) / static_cast<float>(n);
    const __m512 m = _mm512_set1_ps(mean);
    acc = _mm512_setzero_ps();
    for (std::size_t i = 0; i < n; i += 16) {
        const __mmask16 k = tailMask(n - i);
        // The subtraction has to be masked too. Otherwise each unused lane would hold 0 - mean and
        // add mean^2 to the variance; with n = 20 the second block has 12 such lanes.
        const __m512 d = _mm512_maskz_sub_ps(k, _mm512_maskz_loadu_ps(k, x + i), m);
        acc = _mm512_fmadd_ps(d, d, acc);
    }
    const float var = _mm512_reduce_add_ps(acc) / static_cast<float>(n);
    const __m512 s = _mm512_set1_ps(1.0f / std::sqrt(var + eps));
    for (std::size_t i = 0; i < n; i += 16) {
        const __mmask16 k = tailMask(n - i);
        // No mask is needed on this arithmetic, since the store below drops the unused lanes.
        const __m512 d = _mm512_mul_ps(_mm512_sub_ps(_mm512_maskz_loadu_ps(k, x + i), m), s);
        _mm512_mask_storeu_ps(
            y + i, k,
            _mm512_fmadd_ps(d, _mm512_maskz_loadu_ps(k, w + i), _mm512_maskz_loadu_ps(k, b + i)));
    }
}

QUORREL_AVX512 void quickGeluAvx512(float* x, std::size_t n) {
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 c = _mm512_set1_ps(-1.702f);
    for (std::size_t i = 0; i < n; i += 16) {
        const __mmask16 k = tailMask(n - i);
        const __m512 v = _mm512_maskz_loadu_ps(k, x + i);
        const __m512 e = exp512(_mm512_mul_ps(v, c));
        // The masked store leaves whatever follows the n values as it was.
        _mm512_mask_storeu_ps(x + i, k, _mm512_div_ps(v, _mm512_add_ps(one, e)));
    }
}

QUORREL_AVX512 void geluAvx512(float* x, std::size_t n) {
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 root = _mm512_set1_ps(0.70710678118654752f);
    for (std::size_t i = 0; i < n; i += 16) {
        const __mmask16 k = tailMask(n - i);
        const __m512 v = _mm512_maskz_loadu_ps(k, x + i);
        const __m512 e = erf512(_mm512_mul_ps(v, root));
        _mm512_mask_storeu_ps(x + i, k,
                              _mm512_mul_ps(_mm512_mul_ps(half, v), _mm512_add_ps(one, e)));
    }
}

QUORREL_AVX512 void softmaxAvx512(float* x, std::size_t n) {
    __m512 m = _mm512_set1_ps(x[0]);
    for (std::size_t i = 0; i < n; i += 16) {
        // Unused lanes keep the old maximum. If their zeros took part, a short row of negatives
        // such as {-3, -5} would get 0 as its top instead of -3.
        m = _mm512_mask_max_ps(m, tailMask(n - i), m,
                               _mm512_maskz_loadu_ps(tailMask(n - i), x + i));
    }
    const __m512 t = _mm512_set1_ps(_mm512_reduce_max_ps(m));
    __m512 acc = _mm512_setzero_ps();
    for (std::size_t i = 0; i < n; i += 16) {
        const __mmask16 k = tailMask(n - i);
        const __m512 e = exp512(_mm512_sub_ps(_mm512_maskz_loadu_ps(k, x + i), t));
        _mm512_mask_storeu_ps(x + i, k, e);
        // Unused lanes hold exp(0 - top), not 0, so they must be masked out of the sum or the
        // results would not add up to 1.
        acc = _mm512_mask_add_ps(acc, k, acc, e);
    }
    const __m512 s = _mm512_set1_ps(1.0f / _mm512_reduce_add_ps(acc));
    for (std::size_t i = 0; i < n; i += 16) {
        const __mmask16 k = tailMask(n - i);
        _mm512_mask_storeu_ps(x + i, k, _mm512_mul_ps(_mm512_maskz_loadu_ps(k, x + i), s));
    }
}

QUORREL_AVX512 void addAvx512(float* y, const float* x, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 16) {
        const __mmask16 k = tailMask(n - i);
        _mm512_mask_storeu_ps(
            y + i, k,
            _mm512_add_ps(_mm512_maskz_loadu_ps(k, y + i), _mm512_maskz_loadu_ps(k, x + i)));
    }
}

// The entries are matched to the fields of Forms by position. quickGelu, gelu and softmax share
// one signature, so swapping them would compile without complaint.
constexpr Forms plainForms{layerNormPlain, quickGeluPlain, geluPlain, softmaxPlain, addPlain};
constexpr Forms avx2Forms{layerNormAvx, quickGeluAvx, geluAvx, softmaxAvx, addAvx};
constexpr Forms avx512Forms{layerNormAvx512, quickGeluAvx512, geluAvx512, softmaxAvx512, addAvx512};

// Starts from the widest path the processor runs and lets the environment variable only narrow it.
Path choose() {
    Path widest = Path::plain;
    if (runs(Path::avx512)) {
        widest = Path::avx512;
    } else if (runs(Path::avx2)) {
        widest = Path::avx2;
    }
    const char* wanted = std::getenv("QUORREL_CLIP_KERNELS");
    if (!wanted) {
        return widest;
    }
    // avx512 needs no entry: where it runs it is already the widest, and elsewhere it must be
    // ignored. The comparison relies on Path being declared narrowest first. "avx2" on an AVX-512
    // machine gives avx2; on a plain one it stays plain.
    for (const Path path : {Path::plain, Path::avx2}) {
        if (std::strcmp(wanted, name(path)) == 0 && path < widest) {
            return path;
        }
    }
    return widest;
}

} // namespace

// F16C from the processor's own answer: clang 14's __builtin_cpu_supports does not know it.
static bool hasF16c() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid returns 0 when the processor lacks leaf 1, which counts as no F16C. The flag is
    // reported in ecx.
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_F16C) != 0;
}

bool runs(Path path) {
    // Both answers are worked out once and kept. avx512 builds on avx2 because the AVX-512 forms
    // are compiled with AVX2 and FMA enabled as well.
    static const bool avx2 =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && hasF16c();
    static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
    switch (path) {
    case Path::avx2:
        return avx2;
    case Path::avx512:
        return avx512;
    default:
        return true;
    }
}

Path active() {
    // A local static is initialised exactly once, even when several threads make the first call
    // together; the others wait for choose() to finish.
    static const Path path = choose();
    return path;
}

// choose() compares the environment variable with these strings, so changing one changes the
// accepted setting.
const char* name(Path path) {
    switch (path) {
    case Path::avx2:
        return "avx2";
    case Path::avx512:
        return "avx512";
    default:
        return "plain";
    }
}

// Does not check the processor. Ask runs(path) first when calling a table directly, since an
// unsupported form would stop on an illegal instruction.
const Forms& forms(Path path) {
    switch (path) {
    case Path::avx2:
        return avx2Forms;
    case Path::avx512:
        return avx512Forms;
    default:
        return plainForms;
    }
}

void layerNorm(const float* x, float* y, std::size_t n, const float* weight, const float* bias,
               float eps) {
    forms(active()).layerNorm(x, y, n, weight, bias, eps);
}

void quickGelu(float* x, std::size_t n) {
    forms(active()).quickGelu(x, n);
}

void gelu(float* x, std::size_t n) {
    forms(active()).gelu(x, n);
}

void softmax(float* x, std::size_t n) {
    // The softmax forms read x[0] before looping, so an empty row must stop here. The other
    // kernels need no such test: with n = 0 they write nothing.
    if (n > 0) {
        forms(active()).softmax(x, n);
    }
}

void add(float* y, const float* x, std::size_t n) {
    forms(active()).add(y, x, n);
}

// Values between n and the stride are left alone: 2 rows of 3 with stride 8 write positions 0 to 2
// and 8 to 10. The bias must not overlap y, as memcpy requires.
void fillRows(float* y, std::size_t rows, std::size_t n, std::size_t stride, const float* bias) {
    for (std::size_t r = 0; r < rows; ++r) {
        std::memcpy(y + r * stride, bias, n * sizeof(float));
    }
}

} // namespace quorrel::ClipKernels
