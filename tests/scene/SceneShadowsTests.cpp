#include "scene/SceneShadows.h"

#include <QQmlEngine>
#include <QQuickImageProvider>

#include <gtest/gtest.h>

#include <vector>

namespace quorrel {
namespace {

// The picture an engine's provider gives for an address of SceneShadows.
QImage requested(QQmlEngine& engine, const QUrl& source) {
    auto* provider =
        static_cast<QQuickImageProvider*>(engine.imageProvider(QStringLiteral("quorrelshadow")));
    if (!provider)
        return {};
    const QString prefix = QStringLiteral("image://quorrelshadow/");
    QSize size;
    return provider->requestImage(source.toString().mid(prefix.size()), &size, {});
}

// Pictures made ahead, at a new size or at a recent one, are the pictures asked for: every
// kind at every size, nine slices included, is the one a fresh provider makes on its own. Kinds
// expected before any is asked for (the shadows of a card's layers) among them.
TEST(SceneShadows, PicturesMadeAheadAreThoseAskedFor) {
    const QColor shadow(0x38, 0x6f, 0x1a, 0x1a);
    const QColor glow(0xff, 0x8f, 0xb3, 0x99);
    const QColor lifted(0x38, 0x6f, 0x1a, 0x33);
    SceneShadows shadows;
    QQmlEngine engine;
    QQmlEngine::setContextForObject(&shadows, engine.rootContext());
    shadows.expect(20, 12, glow);
    shadows.expect(20, 16, lifted);
    // For each size, in the order a card asks: its panel, its shadow alone, its glow, and the
    // shadow of its lift.
    auto family = [&](double width, double height) {
        const double w = shadows.fitSide(width, 20, 10);
        const double h = shadows.fitSide(height, 20, 10);
        const bool nineSlices = w == 0 && h == 0;
        return std::vector<QUrl>{
            shadows.panel(w, h, 20, 10, shadow, 4, Qt::white, QColor(0xf6, 0xca, 0xdb), 1),
            nineSlices ? shadows.source(20, 10, shadow) : shadows.fitted(w, h, 20, 10, shadow),
            nineSlices ? shadows.source(20, 12, glow) : shadows.fitted(w, h, 20, 12, glow),
            nineSlices ? shadows.source(20, 16, lifted) : shadows.fitted(w, h, 20, 16, lifted),
        };
    };
    // Sizes new and recent, nine slices among them, and one that has dropped out of the recent.
    for (QSizeF size : {QSizeF(220, 87.25), QSizeF(220, 56.5), QSizeF(80, 63), QSizeF(220, 120),
                        QSizeF(220, 87.25), QSizeF(220, 54.5), QSizeF(220, 76), QSizeF(220, 66),
                        QSizeF(220, 80), QSizeF(80, 63), QSizeF(220, 150)}) {
        for (const QUrl& source : family(size.width(), size.height())) {
            SCOPED_TRACE(source.toString().toStdString());
            QQmlEngine fresh;
            SceneShadows::registerWith(&fresh);
            const QImage alone = requested(fresh, source);
            ASSERT_FALSE(alone.isNull());
            EXPECT_EQ(requested(engine, source), alone);
        }
    }
}

} // namespace
} // namespace quorrel
