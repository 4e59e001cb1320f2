#include "kit/FolderIcon.h"

#include "kit/Palette.h"

#include <QPainter>

#include <algorithm>

namespace quorrel {
namespace {

// Maps grid points into the drawing area: unit s = min(w/60, h/46), grid centred.
struct Grid {
    double unit, dx, dy;

    explicit Grid(const QSizeF& area)
        : unit(std::min(area.width() / FolderIcon::gridWidth,
                        area.height() / FolderIcon::gridHeight)),
          dx((area.width() - FolderIcon::gridWidth * unit) / 2),
          dy((area.height() - FolderIcon::gridHeight * unit) / 2) {}

    QPointF operator()(double gx, double gy) const { return {dx + gx * unit, dy + gy * unit}; }
};

// The bottom of both panels: right side down to the rounded bottom corners, back up the left.
void closeBottom(QPainterPath& path, const Grid& g) {
    path.lineTo(g(57, 39));
    path.quadTo(g(57, 44), g(52, 44));
    path.lineTo(g(8, 44));
    path.quadTo(g(3, 44), g(3, 39));
    path.closeSubpath();
}

} // namespace

FolderIcon::FolderIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(false);
    m_colors = colorHex(Category::duplicates());
}

void FolderIcon::setCategory(const QString& category) {
    if (category == m_category)
        return;
    m_category = category;
    const auto parsed = Category::fromKey(category.toStdString());
    m_colors = colorHex(parsed ? *parsed : Category::duplicates());
    emit categoryChanged();
    update();
}

void FolderIcon::setOpen(qreal open) {
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged();
    update();
}

QColor FolderIcon::strongColor() const {
    return Palette::fromHex(m_colors.strong);
}
QColor FolderIcon::lightColor() const {
    return Palette::fromHex(m_colors.light);
}

QPainterPath FolderIcon::backPath(const QSizeF& area) {
    const Grid g(area);
    QPainterPath path;
    path.moveTo(g(3, 9));
    path.quadTo(g(3, 4), g(8, 4));
    path.lineTo(g(20.5, 4));
    path.lineTo(g(25.5, 9));
    path.lineTo(g(52, 9));
    path.quadTo(g(57, 9), g(57, 14));
    closeBottom(path, g);
    return path;
}

QPainterPath FolderIcon::frontPath(const QSizeF& area, double open) {
    const Grid g(area);
    const double o = open;
    QPainterPath path;
    path.moveTo(g(3 - 2 * o, 16 + 9 * o));
    path.quadTo(g(3 - 2 * o, 13 + 9 * o), g(6 - 2 * o, 13 + 9 * o));
    path.lineTo(g(54 + 2 * o, 13 + 9 * o));
    path.quadTo(g(57 + 2 * o, 13 + 9 * o), g(57 + 2 * o, 16 + 9 * o));
    closeBottom(path, g);
    return path;
}

void FolderIcon::paint(QPainter* painter) {
    const QSizeF area = size();
    if (area.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QPainterPath back = backPath(area);
    QPainterPath front = frontPath(area, m_open);
    back.setFillRule(Qt::WindingFill);
    front.setFillRule(Qt::WindingFill);
    painter->fillPath(back, strongColor());
    painter->fillPath(front, lightColor());
}

} // namespace quorrel
