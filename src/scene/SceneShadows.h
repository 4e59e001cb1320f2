#pragma once

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace quorrel {

// Soft shadows for the scene's panels as pre-blurred nine-slice pictures: a rounded rectangle
// of a corner radius blurred with a Gaussian of a deviation, made once per kind by the engine's
// image provider and stretched by a BorderImage to any size (small shapes of a fixed size get
// a picture of their own size instead). A panel at rest can come with its shadow as one picture:
// the rounded panel, its fill and its edge painted over the shadow, so that the panel's pixels
// are drawn once a frame instead of twice. The first use registers the provider "quorrelshadow"
// with the QML engine.
class SceneShadows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Adds the provider to `qml` unless it has it.
    static void registerWith(QQmlEngine* qml);

    // The picture's address, and its nine-slice border (the same on every side) and the room
    // the shadow spreads past the shape (as far as the picture holds any colour: its rows and
    // columns that would change no pixel are left out).
    Q_INVOKABLE QUrl source(double cornerRadius, double blur, const QColor& color) const;
    Q_INVOKABLE double border(double cornerRadius, double blur, const QColor& color) const;
    Q_INVOKABLE double spread(double cornerRadius, double blur, const QColor& color) const;
    // The shadow of one rounded rectangle of a fixed size, too small for nine slices: shown
    // unstretched, `spread` larger than the shape on every side. A side of 0 keeps the
    // nine-slice length in that direction, for a panel short in only one.
    Q_INVOKABLE QUrl fitted(double width, double height, double cornerRadius, double blur,
                            const QColor& color) const;
    // The shadow of `fitted` (sides of 0 for nine slices) with the panel itself painted over it:
    // a rounded rectangle filled with `fill` inside an edge of `edgeWidth` in `edge`, as Qt
    // Quick's Rectangle draws one, set `offsetY` above the shadow. Shown where the shadow alone
    // would be, with the same borders.
    Q_INVOKABLE QUrl panel(double width, double height, double cornerRadius, double blur,
                           const QColor& color, double offsetY, const QColor& fill,
                           const QColor& edge, double edgeWidth) const;
    // Tells the provider that the shadow alone of this kind will be asked for, at the sizes
    // the panels take, by a shadow not shown yet: from now on it is made ahead with the other
    // kinds, so that the frame that first shows it does not wait for its pictures.
    Q_INVOKABLE void expect(double cornerRadius, double blur, const QColor& color) const;
    // A panel side too short for the nine-slice borders (where they would overlap and double
    // the shadow in a hard-edged band): the side itself, to fit the picture to; 0 when nine
    // slices fit.
    Q_INVOKABLE double fitSide(double side, double cornerRadius, double blur) const;
};

} // namespace quorrel
