#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorrel {

// The few symbols the screens show (magnifying glass, check mark, cross), drawn from our own
// vector paths so they look the same on every desktop. Sized like a glyph of the system font:
// `name` picks the symbol; the item is `size` points square and the stroke grows with `weight`
// (OpenType values, 400 regular to 900 black). Main thread only.
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int symbol READ symbolNumber WRITE setSymbolNumber NOTIFY appearanceChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal size READ symbolSize WRITE setSymbolSize NOTIFY sizeChanged)
    Q_PROPERTY(qreal weight READ weight WRITE setWeight NOTIFY appearanceChanged)

public:
    // In QML by number (`symbol`: 0, 1, 2) or, more readably, by `name`.
    enum class Symbol { magnifyingGlass, checkmark, xmark };

    explicit SymbolIcon(QQuickItem* parent = nullptr);

    Symbol symbol() const { return m_symbol; }
    void setSymbol(Symbol symbol);
    int symbolNumber() const { return static_cast<int>(m_symbol); }
    // A number outside 0 to 2 is ignored.
    void setSymbolNumber(int number);
    // The symbol by its name: "magnifyingglass", "checkmark" or "xmark" (another name is
    // ignored).
    QString name() const;
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal symbolSize() const { return m_size; }
    void setSymbolSize(qreal size);
    qreal weight() const { return m_weight; }
    void setWeight(qreal weight);

    void paint(QPainter* painter) override;

    // The stroke width of a symbol of the given size and weight.
    static double strokeWidth(double size, double weight);
    // The centre line of the symbol's strokes inside `box` (strokes are drawn with round caps
    // and joins, kept inside the box by half the stroke width).
    static QPainterPath path(Symbol symbol, const QRectF& box, double strokeWidth);
    // The symbol of a name, none for an unknown one.
    static std::optional<Symbol> symbolNamed(const QString& name);
    static QString nameOf(Symbol symbol);

signals:
    void appearanceChanged();
    void sizeChanged();

private:
    Symbol m_symbol = Symbol::checkmark;
    QColor m_color = Qt::black;
    qreal m_size = 13;
    qreal m_weight = 400;
};

} // namespace quorrel
