/*
 * Draws one of three line symbols as a centred square with round stroke ends. The setters store a
 * changed value, signal it and ask for a repaint. Painting then derives the stroke width from the
 * drawn side and the weight, and path() lays the symbol out in unit coordinates inside the box.
 */
#include "kit/SymbolIcon.h"

#include <QPainter>

#include <algorithm>

namespace quorrel {

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(false);
    setImplicitSize(m_size, m_size);
}

QString SymbolIcon::name() const {
    return nameOf(m_symbol);
}

void SymbolIcon::setName(const QString& name) {
    // An unknown name keeps the current symbol and emits nothing.
    if (const auto symbol = symbolNamed(name))
        setSymbol(*symbol);
}

QString SymbolIcon::nameOf(Symbol symbol) {
    switch (symbol) {
    case Symbol::magnifyingGlass:
        return QStringLiteral("magnifyingglass");
    case Symbol::checkmark:
        // Leaves the switch for the return below, which also covers a value outside the
        // enumerators.
        break;
    case Symbol::xmark:
        return QStringLiteral("xmark");
    }
    return QStringLiteral("checkmark");
}

void SymbolIcon::setSymbolNumber(int number) {
    // The bound is the value of xmark, so a symbol numbered above it is refused until this line
    // changes.
    if (number >= 0 && number <= static_cast<int>(Symbol::xmark))
        setSymbol(static_cast<Symbol>(number));
}

void SymbolIcon::setSymbol(Symbol symbol) {
    if (symbol != m_symbol) {
        m_symbol = symbol;
        emit appearanceChanged();
        update();
    }
}

void SymbolIcon::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        emit appearanceChanged();
        update();
    }
}

void SymbolIcon::setSymbolSize(qreal size) {
    if (size != m_size) {
        m_size = size;
        // The size sets only the implicit size; paint() uses the item's actual width and height.
        setImplicitSize(size, size);
        emit sizeChanged();
        update();
    }
}

void SymbolIcon::setWeight(qreal weight) {
    if (weight != m_weight) {
        m_weight = weight;
        emit appearanceChanged();
        update();
    }
}

double SymbolIcon::strokeWidth(double size, double weight) {
    // About a tenth of the size at regular weight, a sixth at black.
    const double w = std::clamp(weight, 100.0, 900.0);
    // At size 20, weight 400 gives a stroke of 1.6 and weight 700 gives 2.56.
    return size * (0.08 + (w - 400) * 0.00016);
}

QPainterPath SymbolIcon::path(Symbol symbol, const QRectF& box, double stroke) {
    // The pen is centred on the path, so half its width lies outside; a box of 20 with a stroke of
    // 2 leaves 1 to 19 for the path.
    const QRectF inner = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    auto at = [&](double u, double v) {
        return QPointF(inner.left() + u * inner.width(), inner.top() + v * inner.height());
    };
    QPainterPath p;
    switch (symbol) {
    case Symbol::magnifyingGlass: {
        // A lens in the upper left and a handle down to the lower right corner.
        const double r = 0.36;
        p.addEllipse(at(0.40, 0.40), r * inner.width(), r * inner.height());
        // 0.7071 is the cosine of 45 degrees, so the handle starts on the lens's rim, at about
        // 0.655 in both directions.
        p.moveTo(at(0.40 + r * 0.7071, 0.40 + r * 0.7071));
        p.lineTo(at(1, 1));
        break;
    }
    case Symbol::checkmark:
        p.moveTo(at(0, 0.55));
        p.lineTo(at(0.36, 0.9));
        p.lineTo(at(1, 0.12));
        break;
    case Symbol::xmark:
        p.moveTo(at(0.08, 0.08));
        p.lineTo(at(0.92, 0.92));
        p.moveTo(at(0.92, 0.08));
        p.lineTo(at(0.08, 0.92));
        break;
    }
    return p;
}

std::optional<SymbolIcon::Symbol> SymbolIcon::symbolNamed(const QString& name) {
    if (name == QLatin1String("magnifyingglass"))
        return Symbol::magnifyingGlass;
    if (name == QLatin1String("checkmark"))
        return Symbol::checkmark;
    if (name == QLatin1String("xmark"))
        return Symbol::xmark;
    return std::nullopt;
}

void SymbolIcon::paint(QPainter* painter) {
    const double side = std::min(width(), height());
    if (side <= 0)
        return;
    // An item 30 wide and 20 high gets a square of 20 starting at x = 5.
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    const double stroke = strokeWidth(side, m_weight);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path(m_symbol, box, stroke));
}

} // namespace quorrel
