/*
 * Checks the spring's motion against two independent references: the closed form of an underdamped
 * spring and a numerical integration. The coefficient test comes first because the integration
 * takes its stiffness and damping from the spring itself, so it could not notice wrong ones. The
 * last test covers a zero response and time steps that are not positive.
 */
#include "kit/Spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quorrel {
namespace {

// Reference path of x'' = -k(x - target) - c x' by fourth-order Runge-Kutta with tiny steps.
struct Reference {
    double k, c, x, v;
    void advance(double seconds) {
        const int steps = 20000;
        const double h = seconds / steps;
        for (int i = 0; i < steps; ++i) {
            // Position here is the distance from the target, so the path matches a spring whose
            // target is 0.
            auto acc = [&](double px, double pv) {
                return -k * px - c * pv;
            };
            const double k1x = v, k1v = acc(x, v);
            const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
            const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
            const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
            // x and v change only after all four slopes are known, since each slope starts from
            // the old pair.
            x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
            v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        }
    }
};

TEST(Spring, CoefficientsFollowResponseAndDampingFraction) {
    const Spring spring(0.3, 0.7);
    // A response of 0.3 gives omega of about 20.94, so stiffness is near 438.6 and damping near
    // 29.3.
    const double omega = 2 * std::numbers::pi / 0.3;
    EXPECT_NEAR(spring.stiffness(), omega * omega, 1e-9);
    EXPECT_NEAR(spring.damping(), 2 * 0.7 * omega, 1e-9);
}

TEST(Spring, UnderdampedStepsFollowTheClosedForm) {
    // The press spring of the ink button: released from 1 towards 0.92.
    Spring spring(0.3, 0.7);
    spring.jump(1);
    spring.setTarget(0.92);
    const double omega = 2 * std::numbers::pi / 0.3;
    const double zeta = 0.7;
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    double lowest = 1;
    for (int frame = 1; frame <= 60; ++frame) {
        spring.step(1.0 / 60);
        const double t = frame / 60.0;
        // Starts at rest 0.08 above the target; the sine term is what makes the initial velocity
        // zero.
        const double expected =
            0.92 + 0.08 * std::exp(-zeta * omega * t) *
                       (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
        ASSERT_NEAR(spring.value(), expected, 1e-12) << frame;
        lowest = std::min(lowest, spring.value());
    }
    EXPECT_LT(lowest, 0.92); // it overshoots
    // After one second the decay factor exp(-14.66) is about 4e-7, far inside the tolerance.
    EXPECT_TRUE(spring.isSettled(1e-4));
}

TEST(Spring, MatchesNumericalIntegrationForEveryDampingRegime) {
    struct Case {
        double response, fraction, start, velocity;
    };
    // Fractions 0.3 and 0.7 are underdamped, 1.0 critical and 1.8 overdamped; the last case starts
    // on the target and moves only through its velocity.
    for (const Case& c : {Case{0.5, 0.3, 1, 0}, Case{0.4, 1.0, -2, 3}, Case{0.6, 1.8, 1, -4},
                          Case{0.3, 0.7, 0, 10}}) {
        Spring spring(c.response, c.fraction);
        spring.reset(c.start, c.velocity);
        Reference reference{spring.stiffness(), spring.damping(), c.start, c.velocity};
        // Uneven frames: the exact step makes the path independent of frame length.
        for (double dt : {0.004, 0.016, 0.033, 0.1, 0.25}) {
            spring.step(dt);
            reference.advance(dt);
            EXPECT_NEAR(spring.value(), reference.x, 1e-8) << c.fraction << " " << dt;
            EXPECT_NEAR(spring.velocity(), reference.v, 1e-6) << c.fraction << " " << dt;
        }
    }
}

TEST(Spring, DegenerateInputs) {
    // With a zero response one step lands on the target and drops the velocity.
    Spring instant(0, 0.7);
    instant.reset(5, 1);
    instant.step(1.0 / 60);
    EXPECT_EQ(instant.value(), 0);
    EXPECT_EQ(instant.velocity(), 0);

    Spring spring(0.3, 0.7);
    spring.reset(1);
    spring.step(0);
    spring.step(-1);
    EXPECT_EQ(spring.value(), 1);
    EXPECT_FALSE(spring.isSettled());
}

} // namespace
} // namespace quorrel
