#pragma once

#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quorrel {

// The dotted ground: the whole item in Palette::paper with a dot 2 points across every 18
// points in both directions (centres at 1, 19, 37, …), in Palette::accent at opacity 0.08. A dot
// whose centre does not lie strictly inside the item is left out. Main thread only.
class DotGrid : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr double spacing = 18;
    static constexpr double firstCentre = 1;
    static constexpr double dotDiameter = 2;
    static constexpr double dotOpacity = 0.08;

    explicit DotGrid(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    // The centres of the dots drawn in an area of the given size, row by row.
    static std::vector<QPointF> dotCentres(const QSizeF& area);
};

} // namespace quorrel
