#include "runtime/ClipKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quorrel {
namespace {

using ClipKernels::Path;

// Every fast path this processor runs (each is compared with the plain one).
std::vector<Path> fastPaths() {
    std::vector<Path> paths;
    for (const Path path : {Path::avx2, Path::avx512}) {
        if (ClipKernels::runs(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// Lengths around every vector width and unrolled block (8 and 16 lanes), up to a CLIP row.
constexpr std::size_t lengths[] = {1, 2, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 511, 513};

struct Values {
    const char* what;
    std::function<float(std::mt19937&, std::size_t)> next;
};

// Inputs of every kind a forward pass can meet, and some it should not.
std::vector<Values> valueKinds(float large) {
    return {
        {"ordinary",
         [](std::mt19937& r, std::size_t) {
             return std::uniform_real_distribution(-3.f, 3.f)(r);
         }},
        {"zeros",
         [](std::mt19937&, std::size_t) {
             return 0.0f;
         }},
        {"negative",
         [](std::mt19937& r, std::size_t) {
             return std::uniform_real_distribution(-9.f, -1e-3f)(r);
         }},
        {"denormal",
         [](std::mt19937& r, std::size_t) {
             return std::uniform_real_distribution(-1.f, 1.f)(r) * FLT_MIN * 0.5f;
         }},
        {"large",
         [large](std::mt19937& r, std::size_t) {
             return std::uniform_real_distribution(-large, large)(r);
         }},
        {"large and tiny mixed",
         [large](std::mt19937& r, std::size_t i) {
             const float v = std::uniform_real_distribution(-1.f, 1.f)(r);
             return i % 3 == 0 ? v * large : i % 3 == 1 ? v * 1e-30f : v;
         }},
        {"one offset",
         [](std::mt19937& r, std::size_t) {
             return 1000.0f + std::uniform_real_distribution(-1e-2f, 1e-2f)(r);
         }},
    };
}

std::vector<float> draw(const Values& kind, std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = kind.next(random, i);
    }
    return v;
}

// Results below this are indistinguishable from zero to the next step (a weight product or a
// sum): the fast forms clamp exp's argument, so exp(-100) is 1e-38 there, not 4e-44.
constexpr double floorOfZero = 1e-30;

// `fast` against `plain`, value by value, each within `tolerance(i)` (plus the floor).
void expectWithin(const std::vector<float>& fast, const std::vector<float>& plain,
                  const std::function<double(std::size_t)>& tolerance, const std::string& what) {
    ASSERT_EQ(fast.size(), plain.size());
    int wrong = 0;
    for (std::size_t i = 0; i < fast.size() && wrong < 5; ++i) {
        const double d = std::abs(double(fast[i]) - plain[i]);
        const bool bothNan = std::isnan(fast[i]) && std::isnan(plain[i]);
        if (!bothNan && !(d <= tolerance(i) + floorOfZero)) {
            ADD_FAILURE() << what << " at " << i << ": " << fast[i] << " against " << plain[i];
            ++wrong;
        }
    }
}

std::string describe(Path path, const char* kernel, const Values& kind, std::size_t n) {
    return std::string(ClipKernels::name(path)) + " " + kernel + ", " + kind.what +
           ", n=" + std::to_string(n);
}

TEST(ClipKernels, ActivationsMatchThePlainForms) {
    struct Kernel {
        const char* name;
        void (*ClipKernels::Forms::*form)(float*, std::size_t);
        // Relative error of one value: exp to about 2 ulp, then a division or a product; erf's
        // polynomial is within 1.5e-7 absolute, times x / 2.
        std::function<double(float x, float y)> tolerance;
    };
    const Kernel kernels[] = {
        {"quickGelu", &ClipKernels::Forms::quickGelu,
         [](float, float y) {
             return 6 * FLT_EPSILON * std::abs(y);
         }},
        {"gelu", &ClipKernels::Forms::gelu,
         [](float x, float y) {
             return 0.5 * std::abs(x) * 1.5e-7 + 6 * FLT_EPSILON * (std::abs(y) + std::abs(x));
         }},
    };
    for (const Path path : fastPaths()) {
        for (const Kernel& k : kernels) {
            for (const Values& kind : valueKinds(3e4f)) {
                for (const std::size_t n : lengths) {
                    const std::vector<float> x = draw(kind, n, static_cast<unsigned>(n));
                    std::vector<float> fast = x;
                    std::vector<float> plain = x;
                    (ClipKernels::forms(path).*k.form)(fast.data(), n);
                    (ClipKernels::forms(Path::plain).*k.form)(plain.data(), n);
                    expectWithin(
                        fast, plain, [&](std::size_t i) { return k.tolerance(x[i], plain[i]); },
                        describe(path, k.name, kind, n));
                }
            }
        }
    }
}

TEST(ClipKernels, SoftmaxMatchesThePlainForm) {
    for (const Path path : fastPaths()) {
        for (const Values& kind : valueKinds(80.0f)) {
            for (const std::size_t n : lengths) {
                const std::vector<float> x = draw(kind, n, static_cast<unsigned>(n) + 1);
                std::vector<float> fast = x;
                std::vector<float> plain = x;
                ClipKernels::forms(path).softmax(fast.data(), n);
                ClipKernels::forms(Path::plain).softmax(plain.data(), n);
                // exp to 2 ulp each, the sum in another order: n roundings at most.
                const double relative = (4.0 + double(n)) * FLT_EPSILON;
                expectWithin(
                    fast, plain, [&](std::size_t i) { return relative * plain[i]; },
                    describe(path, "softmax", kind, n));
                double sum = 0.0;
                for (const float v : fast) {
                    sum += v;
                }
                EXPECT_NEAR(sum, 1.0, relative) << describe(path, "softmax sum", kind, n);
            }
        }
    }
}

TEST(ClipKernels, LayerNormAndAddMatchThePlainForms) {
    for (const Path path : fastPaths()) {
        for (const Values& kind : valueKinds(1e15f)) {
            for (const std::size_t n : lengths) {
                const std::vector<float> x = draw(kind, n, static_cast<unsigned>(n) + 2);
                const std::vector<float> w = draw(valueKinds(0)[0], n, 3);
                const std::vector<float> b = draw(valueKinds(0)[0], n, 4);
                const float eps = 1e-5f;
                std::vector<float> fast(n);
                std::vector<float> plain(n);
                ClipKernels::forms(path).layerNorm(x.data(), fast.data(), n, w.data(), b.data(),
                                                   eps);
                ClipKernels::forms(Path::plain)
                    .layerNorm(x.data(), plain.data(), n, w.data(), b.data(), eps);
                // The mean and the variance are sums in another order (n roundings each of
                // values up to the largest): an error in the mean shows divided by the
                // deviation, one in the variance as a relative error of the centred value.
                double mean = 0.0;
                double top = 0.0;
                for (const float v : x) {
                    mean += v;
                    top = std::max(top, std::abs(double(v)));
                }
                mean /= double(n);
                double var = 0.0;
                for (const float v : x) {
                    var += (v - mean) * (v - mean);
                }
                const double deviation = std::sqrt(var / double(n) + eps);
                const double slack = 2.0 * (double(n) + 4.0) * FLT_EPSILON;
                expectWithin(
                    fast, plain,
                    [&](std::size_t i) {
                        return slack * (top / deviation * std::abs(w[i]) +
                                        std::abs(plain[i] - b[i]) + std::abs(b[i]));
                    },
                    describe(path, "layerNorm", kind, n));

                // The sum is exact to one rounding on every path: the same bits.
                std::vector<float> sumFast = x;
                std::vector<float> sumPlain = x;
                ClipKernels::forms(path).add(sumFast.data(), w.data(), n);
                ClipKernels::forms(Path::plain).add(sumPlain.data(), w.data(), n);
                EXPECT_EQ(std::memcmp(sumFast.data(), sumPlain.data(), n * sizeof(float)), 0)
                    << describe(path, "add", kind, n);
            }
        }
    }
}

// QUORREL_CLIP_KERNELS narrows the path in force (the runtime's tests run once more with it set
// to "plain"); with it unset or naming a path this processor lacks, the widest one runs.
TEST(ClipKernels, PathInForceFollowsTheEnvironment) {
    Path widest = Path::plain;
    for (const Path path : fastPaths()) {
        widest = path;
    }
    Path expected = widest;
    if (const char* wanted = std::getenv("QUORREL_CLIP_KERNELS")) {
        for (const Path path : {Path::plain, Path::avx2, Path::avx512}) {
            if (std::string(wanted) == ClipKernels::name(path) && ClipKernels::runs(path)) {
                expected = path;
            }
        }
    }
    EXPECT_EQ(ClipKernels::active(), expected) << ClipKernels::name(ClipKernels::active());
}

} // namespace
} // namespace quorrel
