#include "kit/Capsule.h"
#include "kit/DotGrid.h"
#include "kit/FolderIcon.h"
#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "kit/PillStyle.h"
#include "kit/SpringValue.h"
#include "kit/SymbolIcon.h"

#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace quorrel {
namespace {

// Rendering ------------------------------------------------------------------------------------

// One QML scene in an offscreen window, rendered once: `body` goes inside a white Item of the
// given size that imports QtQuick and Quorrel.Kit.
struct Render {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QImage image;

    Render(const QString& body, int width, int height) {
        QQmlComponent component(&engine);
        component.setData(("import QtQuick\nimport Quorrel.Kit\nRectangle { color: \"white\"; "
                           "width: " +
                           QString::number(width) + "; height: " + QString::number(height) + "\n" +
                           body + "\n}")
                              .toUtf8(),
                          QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root->setParentItem(window.contentItem());
        window.resize(width, height);
        window.show();
        for (int i = 0; i < 1000 && !window.isExposed(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        image = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
    }

    QObject* find(const char* name) const { return root->findChild<QObject*>(name); }
    QColor at(double x, double y) const { return image.pixelColor(int(x), int(y)); }
};

// Each channel within `tolerance` of the expected colour.
::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Geometry -------------------------------------------------------------------------------------

TEST(FolderIcon, PathsSitOnTheCentredGrid) {
    struct Case {
        QSizeF area;
        double open;
        QRectF back, front;
    };
    // Square frames are limited by the width and centred vertically; wide ones by the height.
    const double s = 120.0 / 60, dy = (120 - 46 * s) / 2;
    const double t = 46.0 / 46, dx = (200 - 60 * t) / 2;
    for (const Case& c : {
             Case{{120, 120},
                  0,
                  {3 * s, dy + 4 * s, 54 * s, 40 * s},
                  {3 * s, dy + 13 * s, 54 * s, 31 * s}},
             Case{{120, 120},
                  1,
                  {3 * s, dy + 4 * s, 54 * s, 40 * s},
                  {1 * s, dy + 22 * s, 58 * s, 22 * s}},
             Case{{200, 46},
                  0.5,
                  {dx + 3 * t, 4 * t, 54 * t, 40 * t},
                  {dx + 2 * t, 17.5 * t, 56 * t, 26.5 * t}},
         }) {
        const QRectF back = FolderIcon::backPath(c.area).boundingRect();
        const QRectF front = FolderIcon::frontPath(c.area, c.open).boundingRect();
        for (auto [actual, expected] : {std::pair{back, c.back}, std::pair{front, c.front}}) {
            EXPECT_NEAR(actual.left(), expected.left(), 1e-9) << c.open;
            EXPECT_NEAR(actual.top(), expected.top(), 1e-9) << c.open;
            EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << c.open;
            EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << c.open;
        }
    }
    // The front's top edge: y 13 to 16 between x 3 and 57 closed, y 22 to 25 between 1 and 59
    // open (grid units in a 60 × 46 area).
    const QPainterPath closed = FolderIcon::frontPath({60, 46}, 0);
    const QPainterPath open = FolderIcon::frontPath({60, 46}, 1);
    EXPECT_TRUE(closed.contains(QPointF(30, 13.5)));
    EXPECT_FALSE(closed.contains(QPointF(30, 12.5)));
    EXPECT_FALSE(closed.contains(QPointF(2.5, 20)));
    EXPECT_TRUE(open.contains(QPointF(30, 22.5)));
    EXPECT_FALSE(open.contains(QPointF(30, 21.5)));
    EXPECT_TRUE(open.contains(QPointF(1.5, 25.5)));
}

TEST(DotGrid, DotsEvery18PointsStrictlyInside) {
    struct Case {
        QSizeF area;
        std::size_t dots;
    };
    for (const Case& c : {Case{{19, 19}, 1}, Case{{20, 20}, 4}, Case{{1, 1}, 0}, Case{{0, 0}, 0},
                          Case{{37, 19}, 2}, Case{{37.5, 19.5}, 6}, Case{{1280, 800}, 72 * 45}})
        EXPECT_EQ(DotGrid::dotCentres(c.area).size(), c.dots) << c.area.width();
    const auto centres = DotGrid::dotCentres({40, 20});
    ASSERT_EQ(centres.size(), 6u);
    EXPECT_EQ(centres[0], QPointF(1, 1));
    EXPECT_EQ(centres[2], QPointF(37, 1));
    EXPECT_EQ(centres[3], QPointF(1, 19));
}

TEST(Pills, InkSizeClassTurnsAbove40) {
    struct Case {
        double height;
        bool large;
        double label, padding, shadowOpacity, shadowRadius, shadowOffsetY;
    };
    for (const Case& c :
         {Case{32, false, 13, 14, 0.2, 8, 3}, Case{40, false, 13, 14, 0.2, 8, 3},
          Case{40.5, true, 17, 30, 0.35, 16, 8}, Case{56, true, 17, 30, 0.35, 16, 8}}) {
        const PillStyle::InkMetrics m = PillStyle::ink(c.height);
        EXPECT_EQ(m.large, c.large) << c.height;
        EXPECT_EQ(m.labelSize, c.label) << c.height;
        EXPECT_EQ(m.padding, c.padding) << c.height;
        EXPECT_EQ(m.shadowOpacity, c.shadowOpacity) << c.height;
        EXPECT_EQ(m.shadowRadius, c.shadowRadius) << c.height;
        EXPECT_EQ(m.shadowOffsetY, c.shadowOffsetY) << c.height;
    }
    // The QML button follows its height, with the label font and padding of its class.
    Render render(R"(
        InkPill { objectName: "small"; height: 40; text: "Sort" }
        InkPill { objectName: "large"; y: 50; height: 40.5; text: "Sort" })",
                  200, 100);
    QObject* small = render.find("small");
    QObject* large = render.find("large");
    ASSERT_TRUE(small && large);
    EXPECT_EQ(small->property("leftPadding").toDouble(), 14);
    EXPECT_EQ(large->property("leftPadding").toDouble(), 30);
    const auto labelFont = [](QObject* pill) {
        return pill->property("contentItem").value<QQuickItem*>()->property("font").value<QFont>();
    };
    EXPECT_EQ(labelFont(small), Fonts::font("Inter Tight", 13, 600, false));
    EXPECT_EQ(labelFont(large), Fonts::font("Inter Tight", 17, 600, false));
    for (auto [pill, padding] : {std::pair{small, 14.0}, std::pair{large, 30.0}}) {
        const auto* label = pill->property("contentItem").value<QQuickItem*>();
        EXPECT_EQ(pill->property("implicitWidth").toDouble(), label->implicitWidth() + 2 * padding);
    }
}

TEST(SpringValue, FirstTargetIsTakenAtOnceLaterOnesAreFollowed) {
    SpringValue spring;
    spring.setTarget(1);
    EXPECT_EQ(spring.value(), 1);
    EXPECT_TRUE(spring.settled());
    spring.setTarget(0.92);
    EXPECT_FALSE(spring.settled());
    double lowest = 1;
    for (int frame = 0; frame < 120 && !spring.settled(); ++frame) {
        spring.advance(1.0 / 60);
        lowest = std::min(lowest, spring.value());
    }
    EXPECT_TRUE(spring.settled());
    EXPECT_EQ(spring.value(), 0.92); // lands exactly
    EXPECT_LT(lowest, 0.92);         // after a small overshoot
}

// Rendered views, probed at computed points ---------------------------------------------------

TEST(KitRender, FolderIconClosedAndOpen) {
    // 120 × 92 gives a unit of 2 and no offset; grid point (gx, gy) is pixel (2gx, 2gy).
    Render render(R"(
        FolderIcon { category: "theme:Food & cafés"; open: 0; width: 120; height: 92 }
        FolderIcon { category: "theme:Food & cafés"; open: 1; x: 130; width: 120; height: 92 }
        FolderIcon { category: "custom:Beach"; x: 260; width: 120; height: 92 })",
                  380, 92);
    const QColor strong = Palette::fromHex(0xEDC25A), light = Palette::fromHex(0xFFE29A);
    struct Probe {
        double x, gx, gy;
        QColor expected;
    };
    for (const Probe& p : {
             Probe{0, 14, 6, strong},    // the tab
             Probe{0, 40, 11, strong},   // the band of the back above the closed front
             Probe{0, 30, 30, light},    // the front
             Probe{0, 40, 6, Qt::white}, // right of the tab
             Probe{0, 2, 26, Qt::white}, // left of the closed front
             Probe{0, 30, 2, Qt::white}, // above the folder
             Probe{130, 30, 18, strong}, // the back shows where the open front dropped
             Probe{130, 30, 30, light},  // the open front
             Probe{130, 2, 26.5, light}, // it widened to the left
         })
        EXPECT_TRUE(near(render.at(p.x + 2 * p.gx, 2 * p.gy), p.expected))
            << p.x << " " << p.gx << " " << p.gy;
    const ColorHexPair beach = colorHex(Category::custom("Beach"));
    EXPECT_TRUE(near(render.at(260 + 2 * 30, 2 * 30), Palette::fromHex(beach.light)));
}

TEST(KitRender, DotGridDotsOnPaper) {
    Render render("DotGrid { width: 40; height: 40 }", 40, 40);
    // Between dots: paper. At a dot centre: a faint accent over paper.
    for (auto [x, y] : {std::pair{9, 9}, std::pair{28, 10}, std::pair{10, 30}})
        EXPECT_TRUE(near(render.at(x, y), Palette::paper, 0)) << x << " " << y;
    int dotted = 0;
    for (auto [cx, cy] : {std::pair{1, 1}, std::pair{19, 1}, std::pair{1, 19}, std::pair{19, 19},
                          std::pair{37, 37}}) {
        const QColor pixel = render.at(cx, cy); // the pixel right-below the centre
        const QColor full = mix(Palette::paper, Palette::accent, DotGrid::dotOpacity);
        EXPECT_TRUE(near(pixel, full, 6)) << cx << " " << cy;
        dotted += pixel != Palette::paper;
    }
    EXPECT_EQ(dotted, 5);
}

TEST(KitRender, PillsFillsBordersAndShadow) {
    Render render(R"(
        InkPill { objectName: "ink"; x: 20; y: 10; height: 40; text: "Sort" }
        OutlinePill { objectName: "outline"; x: 20; y: 80; text: "Undo" }
        OutlinePill { objectName: "outlineDown"; x: 120; y: 80; text: "Undo"; down: true }
        SoftPill { objectName: "active"; x: 20; y: 130; text: "Selfies"; active: true }
        SoftPill { objectName: "pressed"; x: 120; y: 130; text: "Selfies"; down: true }
        SoftPill { objectName: "resting"; x: 220; y: 130; text: "Selfies" })",
                  320, 180);
    QObject* ink = render.find("ink");
    ASSERT_TRUE(ink);
    const double w = ink->property("width").toDouble();
    // Inside the capsule's left end, clear of the label: the ink gradient at that point.
    const double px = 6, py = 20;
    const double t = (px * w + py * 40) / (w * w + 40 * 40);
    EXPECT_TRUE(near(render.at(20 + px, 10 + py), mix(Palette::pink, Palette::accent, t), 6));
    // Outside the rounded corner: the shadow's pink tint over white, heavier below than above.
    const QColor below = render.at(20 + w / 2, 10 + 40 + 3);
    const QColor above = render.at(20 + w / 2, 10 - 3);
    EXPECT_LT(below.green(), 245);
    EXPECT_GT(above.green(), below.green());
    EXPECT_EQ(render.at(20 + w / 2, 10 + 40 + 60).rgb(), QColor(Qt::white).rgb());
    // The label draws white on the gradient.
    int whitePixels = 0;
    for (int x = 20 + 14; x < 20 + w - 14; ++x)
        for (int y = 10 + 12; y < 10 + 28; ++y)
            whitePixels += render.at(x, y).lightness() > 245;
    EXPECT_GT(whitePixels, 20);
    // The capsule is the whole hit area; pressing aims the scale spring at 0.92.
    auto* inkItem = qobject_cast<QQuickItem*>(ink);
    EXPECT_TRUE(inkItem->contains(QPointF(w / 2, 20)));
    EXPECT_TRUE(inkItem->contains(QPointF(20, 1)));
    EXPECT_FALSE(inkItem->contains(QPointF(1, 1)));
    EXPECT_FALSE(inkItem->contains(QPointF(w - 2, 38)));
    auto* press = ink->findChild<SpringValue*>();
    ASSERT_TRUE(press);
    EXPECT_EQ(press->value(), 1);
    ink->setProperty("down", true);
    EXPECT_EQ(press->target(), PillStyle::pressedScale);
    EXPECT_FALSE(press->settled());

    // Outline: white at rest, paper pressed, the line colour along the border.
    EXPECT_TRUE(near(render.at(20 + 8, 80 + 16), Qt::white, 0));
    EXPECT_TRUE(near(render.at(120 + 8, 80 + 16), Palette::paper, 0));
    QObject* outline = render.find("outline");
    const double ow = outline->property("width").toDouble();
    EXPECT_EQ(outline->property("height").toDouble(), 32);
    EXPECT_TRUE(near(render.at(20 + ow / 2, 80), Palette::line, 40));

    // Soft: active looks exactly like pressed; resting is blush.
    EXPECT_TRUE(near(render.at(20 + 8, 130 + 16), Palette::pinkLight, 0));
    EXPECT_TRUE(near(render.at(220 + 8, 130 + 16), Palette::blush, 0));
    const QImage active = render.image.copy(20, 130, 90, 32);
    const QImage pressed = render.image.copy(120, 130, 90, 32);
    EXPECT_EQ(active, pressed);
}

TEST(KitRender, Symbols) {
    Render render(R"(
        SymbolIcon { name: "checkmark"; size: 40; color: "black"; weight: 700 }
        SymbolIcon { name: "xmark"; x: 50; size: 40; color: "black"; weight: 700 }
        SymbolIcon { symbol: 0; x: 100; size: 40; color: "black" })",
                  140, 40);
    const double stroke = SymbolIcon::strokeWidth(40, 700);
    const double inner = 40 - stroke;
    auto at = [&](double left, double u, double v) {
        return render.at(left + stroke / 2 + u * inner, stroke / 2 + v * inner);
    };
    // On the strokes: dark. Away from them: white.
    EXPECT_LT(at(0, 0.36, 0.9).lightness(), 60);
    EXPECT_LT(at(0, 0.68, 0.51).lightness(), 60);
    EXPECT_GT(at(0, 0.1, 0.1).lightness(), 250);
    EXPECT_LT(at(50, 0.5, 0.5).lightness(), 60);
    EXPECT_GT(at(50, 0.5, 0.1).lightness(), 250);
    EXPECT_LT(at(100, 0.4, 0.04).lightness(), 80); // top of the lens
    EXPECT_GT(at(100, 0.4, 0.4).lightness(), 250); // inside the lens
    EXPECT_LT(at(100, 0.9, 0.9).lightness(), 60);  // the handle
    EXPECT_GT(at(100, 0.95, 0.1).lightness(), 250);
}

} // namespace
} // namespace quorrel
