#include "kit/DotGrid.h"

#include "kit/Palette.h"

#include <QPainter>

namespace quorrel {

DotGrid::DotGrid(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(true);
}

std::vector<QPointF> DotGrid::dotCentres(const QSizeF& area) {
    std::vector<QPointF> centres;
    for (double y = firstCentre; y < area.height(); y += spacing)
        for (double x = firstCentre; x < area.width(); x += spacing)
            centres.emplace_back(x, y);
    return centres;
}

void DotGrid::paint(QPainter* painter) {
    const QSizeF area = size();
    painter->fillRect(QRectF(QPointF(0, 0), area), Palette::paper);
    QColor dot = Palette::accent;
    dot.setAlphaF(dotOpacity);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(dot);
    const double r = dotDiameter / 2;
    for (const QPointF& centre : dotCentres(area))
        painter->drawEllipse(centre, r, r);
}

} // namespace quorrel
