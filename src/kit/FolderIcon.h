#pragma once

#include "kit/CategoryColor.h"

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// A folder in a category's colours, drawn centred in the item at the largest size that fits:
// the back panel (with its tab) in the strong colour, the front panel in the light colour,
// dropped and widened by `open` (0 closed, 1 fully open; not clamped). The folder is designed on
// a grid 60 units wide and 46 high, y downwards. `category` is a category key
// ("theme:Food & cafés", "custom:Beach", "Screenshots"); an unknown key wears the grey pair.
// Main thread only, like every item.
class FolderIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(qreal open READ open WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(QColor strongColor READ strongColor NOTIFY categoryChanged)
    Q_PROPERTY(QColor lightColor READ lightColor NOTIFY categoryChanged)

public:
    static constexpr double gridWidth = 60;
    static constexpr double gridHeight = 46;

    explicit FolderIcon(QQuickItem* parent = nullptr);

    QString category() const { return m_category; }
    void setCategory(const QString& category);
    qreal open() const { return m_open; }
    void setOpen(qreal open);
    QColor strongColor() const;
    QColor lightColor() const;

    void paint(QPainter* painter) override;

    // The two outlines for a drawing area of the given size, in its coordinates.
    static QPainterPath backPath(const QSizeF& area);
    static QPainterPath frontPath(const QSizeF& area, double open);

signals:
    void categoryChanged();
    void openChanged();

private:
    QString m_category;
    ColorHexPair m_colors;
    qreal m_open = 0;
};

} // namespace quorrel
