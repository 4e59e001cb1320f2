#include "kit/Capsule.h"

#include "kit/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorrel {
namespace {

QPainterPath capsulePath(const QRectF& rect) {
    const double r = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

// One box blur of the given half width over the alpha channel, along rows or columns.
void boxBlur(std::vector<float>& alpha, int width, int height, int half, bool rows) {
    if (half <= 0)
        return;
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int stride = rows ? 1 : width;
    std::vector<float> line(length);
    const float scale = 1.0f / float(2 * half + 1);
    for (int l = 0; l < lines; ++l) {
        float* start = alpha.data() + (rows ? l * width : l);
        for (int i = 0; i < length; ++i)
            line[i] = start[i * stride];
        float sum = 0;
        for (int i = -half; i <= half; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            start[i * stride] = sum * scale;
            const int out = i - half;
            const int in = i + half + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

} // namespace

Capsule::Capsule(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(false);
}

void Capsule::changed() {
    emit appearanceChanged();
    update();
}

void Capsule::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        changed();
    }
}

void Capsule::setInkGradient(bool on) {
    if (on != m_inkGradient) {
        m_inkGradient = on;
        changed();
    }
}

void Capsule::setBorderColor(const QColor& color) {
    if (color != m_borderColor) {
        m_borderColor = color;
        changed();
    }
}

void Capsule::setBorderWidth(qreal width) {
    if (width != m_borderWidth) {
        m_borderWidth = width;
        emit marginChanged();
        changed();
    }
}

void Capsule::setShadowColor(const QColor& color) {
    if (color != m_shadowColor) {
        m_shadowColor = color;
        changed();
    }
}

void Capsule::setShadowRadius(qreal radius) {
    if (radius != m_shadowRadius) {
        m_shadowRadius = radius;
        emit marginChanged();
        update();
    }
}

void Capsule::setShadowOffsetY(qreal offset) {
    if (offset != m_shadowOffsetY) {
        m_shadowOffsetY = offset;
        emit marginChanged();
        update();
    }
}

qreal Capsule::margin() const {
    return std::ceil(3 * std::max<qreal>(m_shadowRadius, 0) + std::abs(m_shadowOffsetY) +
                     std::max<qreal>(m_borderWidth, 0) / 2);
}

QImage Capsule::blurredCapsule(QSizeF size, double radius, double pad, const QColor& color,
                               qreal scale) {
    return blurredShape(capsulePath(QRectF(QPointF(pad, pad), size)),
                        QSizeF(size.width() + 2 * pad, size.height() + 2 * pad), radius, color,
                        scale);
}

QImage Capsule::blurredShape(const QPainterPath& shape, QSizeF canvas, double radius,
                             const QColor& color, qreal scale) {
    const int width = std::max(1, int(std::ceil(canvas.width() * scale)));
    const int height = std::max(1, int(std::ceil(canvas.height() * scale)));
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * width + x] = row[x] / 255.0f;
    }
    // Three box blurs of width w approximate a Gaussian of deviation sigma when
    // 3 (w² - 1) / 12 = sigma².
    const double sigma = radius * scale;
    const int half = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, half, true);
        boxBlur(alpha, width, height, half, false);
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double a =
                std::clamp(alpha[std::size_t(y) * width + x], 0.0f, 1.0f) * color.alphaF();
            row[x] = qPremultiply(
                qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    result.setDevicePixelRatio(scale);
    return result;
}

void Capsule::paint(QPainter* painter) {
    const qreal pad = margin();
    const QRectF body(pad, pad, width() - 2 * pad, height() - 2 * pad);
    if (body.width() <= 0 || body.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_shadowColor.alpha() > 0) {
        const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1;
        painter->drawImage(QPointF(0, m_shadowOffsetY),
                           blurredCapsule(body.size(), m_shadowRadius, pad, m_shadowColor, scale));
    }
    const QPainterPath path = capsulePath(body);
    if (m_inkGradient)
        painter->fillPath(path, Palette::inkGradient(body));
    else
        painter->fillPath(path, m_color);
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        QPen pen(m_borderColor, m_borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter->strokePath(path, pen);
    }
}

} // namespace quorrel
