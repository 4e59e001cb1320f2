#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The scene's soft background, painted only when its size changes: white under three wide
// radial glows (paper pink from the upper left, lilac from the lower right, blush in the
// middle), or, with `targetGlow`, only the pink glow shown while folders are dragged over the
// window.
class SceneBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool targetGlow READ targetGlow WRITE setTargetGlow NOTIFY targetGlowChanged)
public:
    explicit SceneBackdrop(QQuickItem* parent = nullptr);

    bool targetGlow() const { return m_targetGlow; }
    void setTargetGlow(bool on);

    void paint(QPainter* painter) override;

signals:
    void targetGlowChanged();

private:
    bool m_targetGlow = false;
};

} // namespace quorrel
