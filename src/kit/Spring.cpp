/*
 * Solves a damped spring's motion in closed form. A step takes the offset from the target and the
 * velocity, picks the formula for critical, under- or overdamped motion, and adds the target back
 * at the end.
 */
#include "kit/Spring.h"

#include <cmath>
#include <numbers>

namespace quorrel {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

} // namespace

double Spring::stiffness() const noexcept {
    const double omega = twoPi / m_response;
    return omega * omega;
}

double Spring::damping() const noexcept {
    return 2 * twoPi * m_dampingFraction / m_response;
}

void Spring::reset(double value, double velocity) noexcept {
    m_value = value;
    m_velocity = velocity;
}

void Spring::jump(double value) noexcept {
    m_value = value;
    m_target = value;
    m_velocity = 0;
}

void Spring::step(double seconds) noexcept {
    // Negated so that NaN is refused along with 0 and negative times.
    if (!(seconds > 0))
        return;
    if (!(m_response > 0)) {
        jump(m_target);
        return;
    }
    const double omega = twoPi / m_response;
    const double zeta = m_dampingFraction > 0 ? m_dampingFraction : 0;
    const double x = m_value - m_target;
    const double v = m_velocity;
    const double t = seconds;
    double nextX = 0;
    double nextV = 0;
    // The other two branches divide by omegaD or r2 - r1, which both reach 0 at damping 1, so a
    // narrow band around it uses the limit formula.
    if (std::abs(zeta - 1) < 1e-9) {
        const double decay = std::exp(-omega * t);
        const double b = v + omega * x;
        nextX = decay * (x + b * t);
        nextV = decay * (v - omega * b * t);
    } else if (zeta < 1) {
        const double a = zeta * omega;
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-a * t);
        const double c = std::cos(omegaD * t);
        const double s = std::sin(omegaD * t);
        nextX = decay * (x * c + (v + a * x) / omegaD * s);
        nextV = decay * (v * c - (omega * omega * x + a * v) / omegaD * s);
    } else {
        const double root = omega * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * omega + root;
        const double r2 = -zeta * omega - root;
        // c1 and c2 solve c1 + c2 = x and r1 * c1 + r2 * c2 = v, so the curve starts at the
        // current state.
        const double c2 = (v - r1 * x) / (r2 - r1);
        const double c1 = x - c2;
        const double e1 = std::exp(r1 * t);
        const double e2 = std::exp(r2 * t);
        nextX = c1 * e1 + c2 * e2;
        nextV = r1 * c1 * e1 + r2 * c2 * e2;
    }
    m_value = m_target + nextX;
    m_velocity = nextV;
}

bool Spring::isSettled(double tolerance) const noexcept {
    // Both tests are needed: an overshooting value crosses the target at speed.
    return std::abs(m_value - m_target) <= tolerance && std::abs(m_velocity) <= tolerance;
}

} // namespace quorrel
