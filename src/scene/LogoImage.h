#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The application's logo from its resources, scaled to fit with smooth filtering; with `faint`
// the pink-tinted grey picture of the empty scene. Both pictures are made once per process; a
// missing or unreadable logo draws nothing.
class LogoImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool faint READ faint WRITE setFaint NOTIFY faintChanged)
public:
    explicit LogoImage(QQuickItem* parent = nullptr);

    bool faint() const { return m_faint; }
    void setFaint(bool on);

    void paint(QPainter* painter) override;

    // The logo as loaded (null when missing) and its tinted picture (null likewise).
    static const QImage& logo();
    static const QImage& tintedLogo();
    // The tint of one pixel: grey brightened by 0.32, multiplied by the pink, its alpha kept.
    static QRgb tint(QRgb pixel);

signals:
    void faintChanged();

private:
    bool m_faint = false;
};

} // namespace quorrel
