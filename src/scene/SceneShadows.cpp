#include "scene/SceneShadows.h"

#include "kit/Capsule.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace quorrel {

namespace {

constexpr const char* providerName = "quorrelshadow";

double padFor(double blur) {
    return std::ceil(3 * blur) + 1;
}

QString colorName(const QColor& color) {
    return color.name(QColor::HexArgb).mid(1);
}

// The id of the shadow alone of nine slices, which is the kind of the shadow alone at any size.
QString kindOf(double radius, double blur, const QColor& color) {
    return QStringLiteral("%1/%2/%3").arg(radius).arg(blur).arg(colorName(color));
}

// The picture: a rounded rectangle of `shapeSize` blurred on a transparent pad; a side of 0
// takes the nine-slice length, long enough for the blur to be flat across the middle slice.
QImage picture(double radius, double blur, const QColor& color, QSizeF shapeSize) {
    const double pad = padFor(blur);
    const double side = 2 * radius + 6 * blur + 4;
    if (shapeSize.width() <= 0)
        shapeSize.setWidth(side);
    if (shapeSize.height() <= 0)
        shapeSize.setHeight(side);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(pad, pad), shapeSize), radius, radius);
    return Capsule::blurredShape(
        shape, QSizeF(shapeSize.width() + 2 * pad, shapeSize.height() + 2 * pad), blur, color, 1.0);
}

// How many rows and columns along the edges of the nine-slice picture hold no colour at all.
// They are cut from every picture of that radius, blur and colour (a smaller shape's shadow
// reaches no further), so that drawing a shadow spends nothing on pixels it leaves unchanged.
// Any thread.
int clearMargin(double radius, double blur, const QColor& color) {
    static std::mutex mutex;
    static std::map<QString, int> known;
    const QString key = kindOf(radius, blur, color);
    const std::lock_guard lock(mutex);
    if (auto it = known.find(key); it != known.end())
        return it->second;
    const QImage image =
        picture(radius, blur, QColor::fromString(QLatin1Char('#') + colorName(color)), {});
    const auto clear = [&](int at) {
        for (int i = 0; i < image.width(); ++i)
            if (qAlpha(image.pixel(i, at)) != 0)
                return false;
        for (int i = 0; i < image.height(); ++i)
            if (qAlpha(image.pixel(at, i)) != 0)
                return false;
        return true;
    };
    int margin = 0;
    while (2 * (margin + 1) < std::min(image.width(), image.height()) && clear(margin))
        ++margin;
    known.emplace(key, margin);
    return margin;
}

// The panel of `shape` over its shadow `image` (trimmed to `margin`): the edge is the ring
// between the outer rounded rectangle and the inner one, inset by the edge's width with a radius
// smaller by as much, and the fill is the inner one; ring and fill are added, so that along the
// curve where their antialiased coverages meet they sum to the whole panel without a seam.
void paintPanel(QImage& image, double pad, double margin, double offsetY, QSizeF shape,
                double radius, const QColor& fill, const QColor& edge, double edgeWidth) {
    QImage panel(image.size(), QImage::Format_ARGB32_Premultiplied);
    panel.fill(Qt::transparent);
    const QRectF outer(QPointF(pad - margin, pad - margin - offsetY), shape);
    const QRectF inner = outer.adjusted(edgeWidth, edgeWidth, -edgeWidth, -edgeWidth);
    const double innerRadius = std::max(0.0, radius - edgeWidth);
    QPainterPath outerPath, innerPath;
    outerPath.addRoundedRect(outer, radius, radius);
    innerPath.addRoundedRect(inner, innerRadius, innerRadius);
    {
        QPainter p(&panel);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        if (edgeWidth > 0)
            p.fillPath(outerPath.subtracted(innerPath), edge);
        p.fillPath(edgeWidth > 0 ? innerPath : outerPath, fill);
    }
    QPainter p(&image);
    p.drawImage(0, 0, panel);
}

// Ids read "radius/blur/aarrggbb", or "fit/width/height/radius/blur/aarrggbb" for a shape of
// that size (a side of 0 keeps the nine-slice length in that direction), or that of a fitted
// shadow followed by "/offsetY/fill/edge/edgeWidth" (colours as aarrggbb) for the panel over its
// shadow. Every picture comes without its clear margin.
QImage makePicture(const QString& id) {
    QStringList parts = id.split(QLatin1Char('/'));
    QSizeF shapeSize(0, 0);
    QStringList panel;
    if (parts.size() == 10 && parts[0] == QLatin1String("fit")) {
        panel = parts.mid(6);
        parts = parts.mid(0, 6);
    }
    if (parts.size() == 6 && parts[0] == QLatin1String("fit")) {
        shapeSize = QSizeF(parts[1].toDouble(), parts[2].toDouble());
        parts = parts.mid(3);
    } else if (parts.size() != 3) {
        return {};
    }
    const double radius = parts[0].toDouble();
    const double blur = parts[1].toDouble();
    const QColor color = QColor::fromString(QLatin1Char('#') + parts[2]);
    QImage image = picture(radius, blur, color, shapeSize);
    const int margin = clearMargin(radius, blur, color);
    image = image.copy(margin, margin, image.width() - 2 * margin, image.height() - 2 * margin);
    if (!panel.isEmpty()) {
        const double side = 2 * radius + 6 * blur + 4;
        paintPanel(image, padFor(blur), margin, panel[0].toDouble(),
                   QSizeF(shapeSize.width() > 0 ? shapeSize.width() : side,
                          shapeSize.height() > 0 ? shapeSize.height() : side),
                   radius, QColor::fromString(QLatin1Char('#') + panel[1]),
                   QColor::fromString(QLatin1Char('#') + panel[2]), panel[3].toDouble());
    }
    return image;
}

// Fitted pictures come in families of one size: a card's panel, its shadow alone and its glow
// are asked for one after the other on the main thread when the cards take a new size, or when
// a card first flashes at a size the others already have. So every kind asked for so far, or
// expected by a shadow not shown yet, is made ahead, each on a thread of its own, for the last few
// sizes asked for and for nine slices: at a new size the frame waits for the longest of the family
// rather than for their sum, and a kind asked for again at a recent size is ready. Pictures of
// sizes that drop out of the recent ones go with them.
class ShadowProvider : public QQuickImageProvider {
public:
    ShadowProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString& id, QSize* size, const QSize&) override {
        QImage image = fittedOrMade(id);
        if (size)
            *size = image.size();
        return image;
    }

    // Makes `kind` ahead from now on, with those asked for. Any thread.
    void expect(const QString& kind) {
        const std::lock_guard lock(m_mutex);
        if (m_kinds.insert(kind).second)
            makeAllAhead();
    }

private:
    // The sizes besides nine slices whose pictures are made ahead.
    static constexpr std::size_t recentSizes = 4;

    QImage fittedOrMade(const QString& id) {
        // The size ("width/height", "0/0" for nine slices) and the kind after it.
        const QStringList parts = id.split(QLatin1Char('/'));
        const bool fitted = parts.size() > 3 && parts[0] == QLatin1String("fit");
        const QString size =
            fitted ? parts.mid(1, 2).join(QLatin1Char('/')) : QString::fromLatin1(nineSlices);
        const QString kind = fitted ? parts.mid(3).join(QLatin1Char('/')) : id;
        std::unique_lock lock(m_mutex);
        if (auto ahead = m_ahead.find(id); ahead != m_ahead.end()) {
            std::future<QImage> made = std::move(ahead->second);
            m_ahead.erase(ahead);
            lock.unlock();
            return made.get();
        }
        m_made.insert(id);
        std::erase_if(m_dropped, isDone);
        if (size != QLatin1String(nineSlices) &&
            std::find(m_sizes.begin(), m_sizes.end(), size) == m_sizes.end()) {
            m_sizes.push_front(size);
            if (m_sizes.size() > recentSizes) {
                forget(m_sizes.back());
                m_sizes.pop_back();
            }
        }
        m_kinds.insert(kind);
        makeAllAhead();
        lock.unlock();
        return makePicture(id);
    }

    // Starts making every kind at nine slices and at the recent sizes, where it is not made or
    // being made yet. With the lock held.
    void makeAllAhead() {
        auto makeAhead = [&](const QString& at) {
            for (const QString& other : m_kinds) {
                const QString ahead = idOf(at, other);
                if (m_made.insert(ahead).second)
                    m_ahead.emplace(ahead, std::async(std::launch::async, makePicture, ahead));
            }
        };
        makeAhead(QString::fromLatin1(nineSlices));
        for (const QString& recent : m_sizes)
            makeAhead(recent);
    }

    // Lets go of what was made at a size. A picture still being made is kept until it is done,
    // since letting go of its future would wait for its thread here, on the asking thread.
    void forget(const QString& size) {
        const QString prefix = QStringLiteral("fit/%1/").arg(size);
        std::erase_if(m_made, [&](const QString& id) { return id.startsWith(prefix); });
        for (auto ahead = m_ahead.begin(); ahead != m_ahead.end();) {
            if (!ahead->first.startsWith(prefix)) {
                ++ahead;
                continue;
            }
            if (!isDone(ahead->second))
                m_dropped.push_back(std::move(ahead->second));
            ahead = m_ahead.erase(ahead);
        }
    }

    static bool isDone(const std::future<QImage>& made) {
        return made.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // The id SceneShadows gives a kind at a size: a shadow alone of nine slices has no size,
    // a panel always has one.
    static QString idOf(const QString& size, const QString& kind) {
        if (size == QLatin1String(nineSlices) && kind.count(QLatin1Char('/')) == 2)
            return kind;
        return QStringLiteral("fit/%1/%2").arg(size, kind);
    }

    static constexpr const char* nineSlices = "0/0";

    // Guards the members below: the engine may ask from its loading threads too.
    std::mutex m_mutex;
    // Every kind asked for; the recent sizes, the latest first; the ids made or being made at
    // those sizes and at nine slices, and those made ahead and not yet asked for.
    std::set<QString> m_kinds;
    std::deque<QString> m_sizes;
    std::set<QString> m_made;
    std::map<QString, std::future<QImage>> m_ahead;
    // Pictures of sizes let go of that were still being made.
    std::vector<std::future<QImage>> m_dropped;
};

} // namespace

void SceneShadows::registerWith(QQmlEngine* qml) {
    if (qml && !qml->imageProvider(QString::fromLatin1(providerName)))
        qml->addImageProvider(QString::fromLatin1(providerName), new ShadowProvider);
}

QUrl SceneShadows::source(double cornerRadius, double blur, const QColor& color) const {
    registerWith(qmlEngine(this));
    return QUrl(QStringLiteral("image://%1/%2")
                    .arg(QString::fromLatin1(providerName), kindOf(cornerRadius, blur, color)));
}

void SceneShadows::expect(double cornerRadius, double blur, const QColor& color) const {
    QQmlEngine* qml = qmlEngine(this);
    registerWith(qml);
    if (!qml)
        return;
    if (auto* provider =
            dynamic_cast<ShadowProvider*>(qml->imageProvider(QString::fromLatin1(providerName))))
        provider->expect(kindOf(cornerRadius, blur, color));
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
                    .arg(colorName(color)));
}

QUrl SceneShadows::panel(double width, double height, double cornerRadius, double blur,
                         const QColor& color, double offsetY, const QColor& fill,
                         const QColor& edge, double edgeWidth) const {
    return QUrl(fitted(width, height, cornerRadius, blur, color).toString() +
                QStringLiteral("/%1/%2/%3/%4")
                    .arg(offsetY)
                    .arg(colorName(fill))
                    .arg(colorName(edge))
                    .arg(edgeWidth));
}

double SceneShadows::fitSide(double side, double cornerRadius, double blur) const {
    return side < 2 * (cornerRadius + 3 * blur) ? std::max(side, 0.0) : 0;
}

double SceneShadows::border(double cornerRadius, double blur, const QColor& color) const {
    return padFor(blur) + cornerRadius + 3 * blur - clearMargin(cornerRadius, blur, color);
}

double SceneShadows::spread(double cornerRadius, double blur, const QColor& color) const {
    return padFor(blur) - clearMargin(cornerRadius, blur, color);
}

} // namespace quorrel
