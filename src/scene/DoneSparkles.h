#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The burst of a completion mark: six sparkles ("✦", pink and lilac in turn) flying out 18
// points from the middle of a `markSize`-point mark over 0.9 s, `age` seconds after the card was
// marked complete, shrinking from 10 to 7 pixels and fading. One item draws the six from a
// picture of the glyph in each colour, so that a frame of a burst costs one property and six
// rectangles of the scene graph rather than bindings for each sparkle's place, size and opacity.
// Draws nothing before 0 s and from 0.9 s on. Main thread; the pictures are made during the
// scene graph's sync.
class DoneSparkles : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double age READ age WRITE setAge NOTIFY ageChanged FINAL)
    Q_PROPERTY(double markSize READ markSize WRITE setMarkSize NOTIFY markSizeChanged FINAL)
public:
    static constexpr double duration = 0.9;

    explicit DoneSparkles(QQuickItem* parent = nullptr);

    double age() const { return m_age; }
    void setAge(double age);
    double markSize() const { return m_markSize; }
    void setMarkSize(double size);

signals:
    void ageChanged();
    void markSizeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    // Sparkle `index` (0 to 5) at `age`: the middle of its glyph's box, from the mark's top left
    // corner, and the glyph's scale from its 10 pixels.
    struct Sparkle {
        QPointF center;
        double scale = 1;
    };
    static Sparkle sparkleAt(int index, double age, double markSize);
    // The burst's opacity at `age`.
    static double opacityAt(double age);

    bool shows() const { return m_age >= 0 && m_age < duration; }

    double m_age = duration;
    double m_markSize = 14;
};

} // namespace quorrel
