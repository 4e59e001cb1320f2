#pragma once

#include "kit/Ease.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// Easing for QML, as the singleton `Ease`: Ease.bezier(x, x1, y1, x2, y2).
class KitEase : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Ease)
    QML_SINGLETON

public:
    explicit KitEase(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE double bezier(double x, double x1, double y1, double x2, double y2) const {
        return Ease::bezier(x, x1, y1, x2, y2);
    }
};

} // namespace quorrel
