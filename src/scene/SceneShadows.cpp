#include "scene/SceneShadows.h"

#include "kit/Capsule.h"

#include <QQmlEngine>
#include <QQuickImageProvider>

#include <algorithm>
#include <cmath>

namespace quorrel {

namespace {

constexpr const char* providerName = "quorrelshadow";

double padFor(double blur) {
    return std::ceil(3 * blur) + 1;
}

// The picture: a rounded rectangle whose straight sides are long enough for the blur to be
// flat across the middle slice, blurred, on a transparent pad. Ids read
// "radius/blur/aarrggbb", or "fit/width/height/radius/blur/aarrggbb" for a shape of that size
// (a side of 0 keeps the nine-slice length in that direction).
class ShadowProvider : public QQuickImageProvider {
public:
    ShadowProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString& id, QSize* size, const QSize&) override {
        QStringList parts = id.split(QLatin1Char('/'));
        QSizeF shapeSize;
        if (parts.size() == 6 && parts[0] == QLatin1String("fit")) {
            shapeSize = QSizeF(parts[1].toDouble(), parts[2].toDouble());
            parts = parts.mid(3);
        } else if (parts.size() != 3) {
            return {};
        }
        const double radius = parts[0].toDouble();
        const double blur = parts[1].toDouble();
        const QColor color = QColor::fromString(QLatin1Char('#') + parts[2]);
        const double pad = padFor(blur);
        const double side = 2 * radius + 6 * blur + 4;
        if (shapeSize.width() <= 0)
            shapeSize.setWidth(side);
        if (shapeSize.height() <= 0)
            shapeSize.setHeight(side);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(pad, pad), shapeSize), radius, radius);
        QImage image = Capsule::blurredShape(
            shape, QSizeF(shapeSize.width() + 2 * pad, shapeSize.height() + 2 * pad), blur, color,
            1.0);
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

void SceneShadows::registerWith(QQmlEngine* qml) {
    if (qml && !qml->imageProvider(QString::fromLatin1(providerName)))
        qml->addImageProvider(QString::fromLatin1(providerName), new ShadowProvider);
}

QUrl SceneShadows::source(double cornerRadius, double blur, const QColor& color) const {
    registerWith(qmlEngine(this));
    return QUrl(QStringLiteral("image://%1/%2/%3/%4")
                    .arg(QString::fromLatin1(providerName))
                    .arg(cornerRadius)
                    .arg(blur)
                    .arg(color.name(QColor::HexArgb).mid(1)));
}

QUrl SceneShadows::fitted(double width, double height, double cornerRadius, double blur,
                          const QColor& color) const {
    registerWith(qmlEngine(this));
    return QUrl(QStringLiteral("image://%1/fit/%2/%3/%4/%5/%6")
                    .arg(QString::fromLatin1(providerName))
                    .arg(width)
                    .arg(height)
                    .arg(cornerRadius)
                    .arg(blur)
                    .arg(color.name(QColor::HexArgb).mid(1)));
}

double SceneShadows::fitSide(double side, double cornerRadius, double blur) const {
    return side < 2 * (cornerRadius + 3 * blur) ? std::max(side, 0.0) : 0;
}

double SceneShadows::border(double cornerRadius, double blur) const {
    return padFor(blur) + cornerRadius + 3 * blur;
}

double SceneShadows::spread(double blur) const {
    return padFor(blur);
}

} // namespace quorrel
