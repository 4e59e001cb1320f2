#include "kit/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorrel {
namespace {

struct Curve {
    double x1, y1, x2, y2;
};

constexpr Curve easeInOut{0.42, 0, 0.58, 1};
constexpr Curve linear{1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3};
constexpr Curve overshoot{0.34, 1.56, 0.64, 1};

// The curve's point at parameter t, for checking that the returned value lies on it.
double coordinate(double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

TEST(Ease, EndsAreExactAndOutOfRangeInputsClamp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        double expected;
    };
    for (const Case& c : {Case{0, 0}, Case{-0.5, 0}, Case{nan, 0}, Case{-1e300, 0}, Case{1, 1},
                          Case{1.5, 1}, Case{std::numeric_limits<double>::infinity(), 1}}) {
        for (const Curve& k : {easeInOut, linear, overshoot})
            EXPECT_EQ(Ease::bezier(c.x, k.x1, k.y1, k.x2, k.y2), c.expected) << c.x;
    }
}

TEST(Ease, StraightControlPointsGiveTheIdentity) {
    for (double x = 0.05; x < 1; x += 0.05)
        EXPECT_NEAR(Ease::bezier(x, linear.x1, linear.y1, linear.x2, linear.y2), x, 1e-5) << x;
}

TEST(Ease, TableOfKnownCurves) {
    struct Case {
        Curve curve;
        double x;
        double expected;
    };
    // The symmetric ease-in-out passes through its centre; its two halves mirror each other.
    const double mirrored = 1 - Ease::bezier(0.75, 0.42, 0, 0.58, 1);
    for (const Case& c : {Case{easeInOut, 0.5, 0.5}, Case{easeInOut, 0.25, mirrored},
                          Case{{0, 0, 1, 1}, 0.5, 0.5}}) {
        EXPECT_NEAR(Ease::bezier(c.x, c.curve.x1, c.curve.y1, c.curve.x2, c.curve.y2), c.expected,
                    1e-4)
            << c.x;
    }
}

TEST(Ease, ResultLiesOnTheCurveAndMayOvershoot) {
    double highest = 0;
    for (const Curve& k : {easeInOut, overshoot, Curve{0.1, 0.9, 0.2, 1}}) {
        for (double x = 0.01; x < 1; x += 0.01) {
            const double y = Ease::bezier(x, k.x1, k.y1, k.x2, k.y2);
            // Find the parameter whose time coordinate is x by bisection, then compare.
            double lo = 0, hi = 1;
            for (int i = 0; i < 60; ++i) {
                const double mid = (lo + hi) / 2;
                (coordinate(mid, k.x1, k.x2) < x ? lo : hi) = mid;
            }
            EXPECT_NEAR(y, coordinate(lo, k.y1, k.y2), 1e-3) << x;
            highest = std::max(highest, y);
        }
    }
    EXPECT_GT(highest, 1.05);
}

} // namespace
} // namespace quorrel
