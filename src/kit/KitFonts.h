#pragma once

#include "kit/Fonts.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// Fonts for QML, as the singleton `Fonts` of Quorrel.Kit:
//     font: Fonts.font("Inter Tight", 13, 600, false)
class KitFonts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Fonts)
    QML_SINGLETON

public:
    explicit KitFonts(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QFont font(const QString& family, double size, double weight,
                           bool opticalSize) const {
        return Fonts::font(family, size, weight, opticalSize);
    }
    // The same with letter tracking in points (negative tightens).
    Q_INVOKABLE QFont font(const QString& family, double size, double weight, bool opticalSize,
                           double tracking) const {
        QFont font = Fonts::font(family, size, weight, opticalSize);
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        return font;
    }
};

} // namespace quorrel
