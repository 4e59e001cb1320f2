#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// What the parts of a card made apart from it (its layers and its completion mark, made in the
// window's spare time) read of the card: how far it is lifted, how brightly it flashes, whether
// it is drawn in layers, and its completion mark's age and scale. The card binds them here; the
// parts read them as properties of an object of a C++ type, which the QML compiler can compile
// bindings to, where it leaves bindings to a card's own QML properties from inside a loader's
// component to the engine's interpreter, to run on every frame.
class CardLevels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double lift READ lift WRITE setLift NOTIFY liftChanged FINAL)
    Q_PROPERTY(double flash READ flash WRITE setFlash NOTIFY flashChanged FINAL)
    Q_PROPERTY(bool layered READ layered WRITE setLayered NOTIFY layeredChanged FINAL)
    Q_PROPERTY(double doneAge READ doneAge WRITE setDoneAge NOTIFY doneAgeChanged FINAL)
    Q_PROPERTY(double doneScale READ doneScale WRITE setDoneScale NOTIFY doneScaleChanged FINAL)

public:
    using QObject::QObject;

    double lift() const { return m_lift; }
    double flash() const { return m_flash; }
    bool layered() const { return m_layered; }
    double doneAge() const { return m_doneAge; }
    double doneScale() const { return m_doneScale; }

    void setLift(double lift) { set(m_lift, lift, &CardLevels::liftChanged); }
    void setFlash(double flash) { set(m_flash, flash, &CardLevels::flashChanged); }
    void setLayered(bool layered) { set(m_layered, layered, &CardLevels::layeredChanged); }
    void setDoneAge(double age) { set(m_doneAge, age, &CardLevels::doneAgeChanged); }
    void setDoneScale(double scale) { set(m_doneScale, scale, &CardLevels::doneScaleChanged); }

signals:
    void liftChanged();
    void flashChanged();
    void layeredChanged();
    void doneAgeChanged();
    void doneScaleChanged();

private:
    template <class T> void set(T& member, T value, void (CardLevels::*changed)()) {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)();
    }

    double m_lift = 0;
    double m_flash = 0;
    bool m_layered = false;
    double m_doneAge = -1;
    double m_doneScale = 1;
};

} // namespace quorrel
