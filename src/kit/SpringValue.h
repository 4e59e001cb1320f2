#pragma once

#include "kit/Spring.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// A Spring for QML: `value` follows `target` once the owner advances it frame by frame, for
// example from a FrameAnimation that runs while `settled` is false:
//     SpringValue { id: press; response: 0.3; dampingFraction: 0.7; target: down ? 0.92 : 1 }
//     FrameAnimation { running: !press.settled; onTriggered: press.advance(frameTime) }
// The first target set before the owner is complete is taken at once (no animation from 0).
// Main thread only.
class SpringValue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal response READ response WRITE setResponse NOTIFY parametersChanged)
    Q_PROPERTY(qreal dampingFraction READ dampingFraction WRITE setDampingFraction NOTIFY
                   parametersChanged)
    Q_PROPERTY(qreal target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)

public:
    explicit SpringValue(QObject* parent = nullptr) : QObject(parent) {}

    qreal response() const { return m_spring.response(); }
    void setResponse(qreal response);
    qreal dampingFraction() const { return m_spring.dampingFraction(); }
    void setDampingFraction(qreal fraction);
    qreal target() const { return m_spring.target(); }
    void setTarget(qreal target);
    qreal value() const { return m_spring.value(); }
    bool settled() const { return m_settled; }

    // Advances the spring by `seconds`; once within 1e-3 of the target it lands there and stops.
    Q_INVOKABLE void advance(qreal seconds);
    // Puts value and target at `value`, at rest.
    Q_INVOKABLE void jump(qreal value);

signals:
    void parametersChanged();
    void targetChanged();
    void valueChanged();
    void settledChanged();

private:
    void setSettled(bool settled);

    Spring m_spring{0.3, 0.7};
    bool m_settled = true;
    bool m_hasTarget = false;
};

} // namespace quorrel
