/*
 * Adds change signals and a settled flag to a spring. A new target clears the flag, and advance()
 * then steps the value until it lands and the flag is set again.
 */
#include "kit/SpringValue.h"

namespace quorrel {

void SpringValue::setResponse(qreal response) {
    if (response == m_spring.response())
        return;
    // The spring's parameters are fixed at construction, so a new one takes over target, value and
    // velocity and the motion goes on without a break.
    Spring next(response, m_spring.dampingFraction());
    next.setTarget(m_spring.target());
    next.reset(m_spring.value(), m_spring.velocity());
    m_spring = next;
    emit parametersChanged();
}

void SpringValue::setDampingFraction(qreal fraction) {
    if (fraction == m_spring.dampingFraction())
        return;
    Spring next(m_spring.response(), fraction);
    next.setTarget(m_spring.target());
    next.reset(m_spring.value(), m_spring.velocity());
    m_spring = next;
    emit parametersChanged();
}

void SpringValue::setTarget(qreal target) {
    if (!m_hasTarget) {
        m_hasTarget = true;
        jump(target);
        return;
    }
    if (target == m_spring.target())
        return;
    m_spring.setTarget(target);
    emit targetChanged();
    setSettled(m_spring.isSettled());
}

void SpringValue::advance(qreal seconds) {
    if (m_settled)
        return;
    m_spring.step(seconds);
    // Snapping before the signal makes the last reported value exactly the target.
    if (m_spring.isSettled())
        m_spring.jump(m_spring.target());
    emit valueChanged();
    setSettled(m_spring.isSettled());
}

void SpringValue::jump(qreal value) {
    // An explicit jump counts as the first target, so a later setTarget() animates.
    m_hasTarget = true;
    const bool moved = value != m_spring.value();
    const bool retarget = value != m_spring.target();
    m_spring.jump(value);
    if (retarget)
        emit targetChanged();
    if (moved)
        emit valueChanged();
    setSettled(true);
}

void SpringValue::setSettled(bool settled) {
    if (settled != m_settled) {
        m_settled = settled;
        emit settledChanged();
    }
}

} // namespace quorrel
