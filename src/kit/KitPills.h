/*
 * Hands the button measures of PillStyle to QML, so C++ and QML read the same numbers. The fixed
 * measures are CONSTANT properties whose getters return compile-time values, so bindings to them
 * need no change signal. The ink button's measures depend on its height, so they come from an
 * invokable call that returns them together as a map. The object keeps no state of its own.
 */
#pragma once

#include "kit/PillStyle.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The buttons' measures for QML, as the singleton `Pills` (used by InkPill, OutlinePill and
// SoftPill): Pills.ink(height) gives the size class of an ink button.
class KitPills : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Pills)
    QML_SINGLETON
    Q_PROPERTY(QString labelFamily READ labelFamily CONSTANT)
    Q_PROPERTY(double labelWeight READ labelWeight CONSTANT)
    Q_PROPERTY(double pressedScale READ pressedScale CONSTANT)
    Q_PROPERTY(double pressResponse READ pressResponse CONSTANT)
    Q_PROPERTY(double pressDampingFraction READ pressDampingFraction CONSTANT)
    Q_PROPERTY(double chipHeight READ chipHeight CONSTANT)
    Q_PROPERTY(double chipPadding READ chipPadding CONSTANT)
    Q_PROPERTY(double chipLabelSize READ chipLabelSize CONSTANT)
    Q_PROPERTY(double outlineWidth READ outlineWidth CONSTANT)

public:
    explicit KitPills(QObject* parent = nullptr) : QObject(parent) {}

    QString labelFamily() const { return QString::fromLatin1(PillStyle::labelFamily); }
    double labelWeight() const { return PillStyle::labelWeight; }
    double pressedScale() const { return PillStyle::pressedScale; }
    double pressResponse() const { return PillStyle::pressResponse; }
    double pressDampingFraction() const { return PillStyle::pressDampingFraction; }
    double chipHeight() const { return PillStyle::chipHeight; }
    double chipPadding() const { return PillStyle::chipPadding; }
    double chipLabelSize() const { return PillStyle::chipLabelSize; }
    double outlineWidth() const { return PillStyle::outlineWidth; }

    // { large, labelSize, padding, shadowOpacity, shadowRadius, shadowOffsetY }
    Q_INVOKABLE QVariantMap ink(double height) const {
        // The limit itself belongs to the small class: a height of 40 gives label size 13 and
        // padding 14, a height of 41 gives 17 and 30.
        const PillStyle::InkMetrics m = PillStyle::ink(height);
        // QML reads these keys by name, so a key renamed here turns into undefined there instead
        // of a compile error.
        return {{"large", m.large},
                {"labelSize", m.labelSize},
                {"padding", m.padding},
                {"shadowOpacity", m.shadowOpacity},
                {"shadowRadius", m.shadowRadius},
                {"shadowOffsetY", m.shadowOffsetY}};
    }
};

} // namespace quorrel
