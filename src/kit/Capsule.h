#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The body of the kit's buttons: a capsule (fully rounded ends) filled with a colour or with
// the ink gradient, optionally stroked on top with a border, optionally over a blurred shadow.
// The capsule fills the item less `margin` on every side; the margin, read-only, is the room
// the shadow and the outer half of the border need (three blur radii plus the shadow's offset
// plus half the border), so callers lay the item out with anchors.margins: -margin. Main thread
// only.
class Capsule : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(bool inkGradient READ inkGradient WRITE setInkGradient NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY appearanceChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal shadowRadius READ shadowRadius WRITE setShadowRadius NOTIFY marginChanged)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY NOTIFY marginChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY marginChanged)

public:
    explicit Capsule(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool inkGradient() const { return m_inkGradient; }
    void setInkGradient(bool on);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    // The shadow's colour with its opacity in the alpha; transparent (the default) draws none.
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color);
    // The blur radius, the standard deviation of the Gaussian, in points.
    qreal shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(qreal radius);
    qreal shadowOffsetY() const { return m_shadowOffsetY; }
    void setShadowOffsetY(qreal offset);
    qreal margin() const;

    void paint(QPainter* painter) override;

    // A capsule of `size` in `color` blurred with a Gaussian of the given standard deviation
    // (three box blurs), on a transparent image larger by `pad` on every side.
    static QImage blurredCapsule(QSizeF size, double radius, double pad, const QColor& color,
                                 qreal scale);
    // Any filled shape on a transparent canvas of `canvas` points, blurred the same way.
    static QImage blurredShape(const QPainterPath& shape, QSizeF canvas, double radius,
                               const QColor& color, qreal scale);

signals:
    void appearanceChanged();
    void marginChanged();

private:
    void changed();

    QColor m_color = Qt::white;
    bool m_inkGradient = false;
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
    QColor m_shadowColor = Qt::transparent;
    qreal m_shadowRadius = 0;
    qreal m_shadowOffsetY = 0;
};

} // namespace quorrel
