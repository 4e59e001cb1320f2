#pragma once

namespace quorrel {

// A damped spring that pulls one value towards a target, described like the springs of the
// original desktop platform: `response` is the period in seconds of the undamped oscillation,
// `dampingFraction` the damping relative to critical (below 1 it overshoots, 1 settles fastest
// without overshoot, above 1 creeps). Unit mass, so the stiffness is (2π / response)² and the
// damping coefficient 4π · dampingFraction / response.
//
// `step` advances the state with the exact solution of the spring's equation over the step, so
// the path does not depend on the frame length: sixty steps of 1/60 s land where one step of
// 1 s does. A response of 0 or less (or a step from such a spring) jumps to the target at once.
// A plain value: no Qt, no allocation, no shared state; one owner steps it.
class Spring {
public:
    Spring(double response, double dampingFraction) noexcept
        : m_response(response), m_dampingFraction(dampingFraction) {}

    double response() const noexcept { return m_response; }
    double dampingFraction() const noexcept { return m_dampingFraction; }
    double stiffness() const noexcept;
    double damping() const noexcept;

    double value() const noexcept { return m_value; }
    double velocity() const noexcept { return m_velocity; }
    double target() const noexcept { return m_target; }

    // Moves the target; the value keeps its position and velocity and follows from there.
    void setTarget(double target) noexcept { m_target = target; }
    // Puts the value at `value` with the given velocity (per second), without moving the target.
    void reset(double value, double velocity = 0) noexcept;
    // Puts value and target at `value`, at rest.
    void jump(double value) noexcept;

    // Advances the state by `seconds` (nothing for 0 or less).
    void step(double seconds) noexcept;

    // True when the value lies within `tolerance` of the target and moves slower than
    // `tolerance` per second.
    bool isSettled(double tolerance = 1e-3) const noexcept;

private:
    double m_response;
    double m_dampingFraction;
    double m_value = 0;
    double m_velocity = 0;
    double m_target = 0;
};

} // namespace quorrel
