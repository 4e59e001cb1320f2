#pragma once

#include <QImage>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// One tile picture stretched over the item, as the cards' hover fans show them. QML hands the
// picture over as a QImage inside a variant (anything else clears it). The texture is made once
// per picture, item size and pixel ratio, from the picture scaled smoothly to the item's pixels,
// so a small item does not shimmer; a null picture or an empty item draws nothing. Works with
// every Qt Quick renderer. Main thread; the texture is made during the scene graph's sync.
class TileImageItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
public:
    explicit TileImageItem(QQuickItem* parent = nullptr);

    QVariant image() const { return m_image.isNull() ? QVariant() : QVariant(m_image); }
    void setImage(const QVariant& image);

signals:
    void imageChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QImage m_image;
    bool m_stale = true; // the texture no longer matches the picture or the size
};

} // namespace quorrel
