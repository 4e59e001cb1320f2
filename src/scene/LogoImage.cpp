/*
 * Loads the logo and paints it centred in the item, plain or tinted. Two function-local statics
 * hold the pictures; the tinted one is computed pixel by pixel from the plain one on first use,
 * and a null image passes through both down to `paint`, which then returns early.
 */
#include "scene/LogoImage.h"

#include "platform/files/Resources.h"

#include <QPainter>

#include <algorithm>

namespace quorrel {

namespace {

QImage loadLogo() {
    try {
        QImage image(QString::fromStdString(Resources::file("Logo.png").string()));
        // ARGB32 gives 32-bit pixels with unpremultiplied colour, which `tintedLogo` relies on
        // when it reads scan lines as QRgb.
        return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    } catch (const ResourceError&) {
        return {};
    }
}

} // namespace

LogoImage::LogoImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void LogoImage::setFaint(bool on) {
    if (m_faint == on)
        return;
    m_faint = on;
    update();
    emit faintChanged();
}

const QImage& LogoImage::logo() {
    static const QImage image = loadLogo();
    return image;
}

QRgb LogoImage::tint(QRgb pixel) {
    // White gives 1.32, clamped to 1, and so becomes (255, 143, 179); black gives 0.32 and becomes
    // (82, 46, 57).
    const double grey = std::clamp(
        (0.2125 * qRed(pixel) + 0.7154 * qGreen(pixel) + 0.0721 * qBlue(pixel)) / 255.0 + 0.32, 0.0,
        1.0);
    const auto channel = [&](double pink) {
        return int(std::lround(grey * pink * 255));
    };
    return qRgba(channel(1.0), channel(0.5607843137254902), channel(0.7019607843137254),
                 qAlpha(pixel));
}

const QImage& LogoImage::tintedLogo() {
    static const QImage image = [] {
        const QImage& source = logo();
        if (source.isNull())
            return QImage();
        QImage tinted(source.size(), QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
            for (int x = 0; x < source.width(); ++x)
                out[x] = tint(in[x]);
        }
        return tinted;
    }();
    return image;
}

void LogoImage::paint(QPainter* painter) {
    const QImage& image = m_faint ? tintedLogo() : logo();
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QSizeF fitted = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatio);
    // Halving the leftover space centres the picture: a square logo in a 200 by 100 item is drawn
    // 100 wide from x = 50.
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

} // namespace quorrel
