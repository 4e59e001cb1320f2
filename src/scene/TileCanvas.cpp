/*
 * Draws the sort scene as scene graph nodes: each `frameAdvanced` of the source asks for an
 * update, and `updatePaintNode` turns the poses from `TilePose::frame` into textured quads.
 * `Nodes` is the root it returns and gets back the next time; it owns the textures and the pools
 * of sprites, which grow to the largest frame so far and hide what a smaller one leaves over.
 * Marks, confetti and sheen steps are painted once, when the root is made; tile pictures are
 * uploaded at first use and dropped when the engine's generation changes.
 */
#include "scene/TileCanvas.h"

#include "kit/Palette.h"
#include "scene/SceneFrame.h"
#include "scene/TileImage.h"
#include "scene/TilePose.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTexture>
#include <QSGTransformNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorrel {

namespace {

// Marks are drawn at this many pixels per point, so they stay sharp when scaled up a little.
constexpr int markScale = 4;

// QImage leaves new pixels uninitialised, so they are cleared before anything is blended over
// them.
QImage blank(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Replaces the colour's own alpha instead of multiplying it: a half-transparent colour passed with
// 0.7 comes out at 0.7.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// `image` at `opacity`: a tile's shadow carries its opacity in its texture, so that the
// shadows and pictures of all tiles share one opacity and draw in few batches.
QImage faded(const QImage& image, double opacity) {
    // The result is a square of the image's width, so `image` has to be square, as the marks are.
    QImage result = blank(image.width());
    QPainter p(&result);
    p.setOpacity(opacity);
    p.drawImage(0, 0, image);
    p.end();
    return result;
}

// Every small texture of the canvas goes into the scene graph's shared atlas where it fits:
// nodes that draw from one texture can be drawn together.
QSGTexture* texture(QQuickWindow* window, const QImage& image) {
    // The caller owns the result; here `Nodes` keeps it and deletes it.
    return window->createTextureFromImage(image, QQuickWindow::TextureCanUseAtlas);
}

// One image node under an opacity node: the unit every mark and picture is drawn with. The
// software renderer cannot draw an image node without a texture, even an unseen one, so each
// sprite has one before it joins the tree.
struct Sprite {
    // Both nodes belong to the tree, which deletes them. A Sprite only points at them, so it can
    // be copied freely when a pool's vector grows.
    QSGOpacityNode* opacity = nullptr;
    QSGImageNode* image = nullptr;

    void make(QQuickWindow* window, QSGNode* parent, QSGTexture* texture) {
        opacity = new QSGOpacityNode;
        image = window->createImageNode();
        // Many sprites show the same texture and `Nodes` deletes it once, so no image node may own
        // it.
        image->setOwnsTexture(false);
        image->setFiltering(QSGTexture::Linear);
        image->setTexture(texture);
        opacity->appendChildNode(image);
        parent->appendChildNode(opacity);
    }
    // A pooled sprite may have shown another texture in the last frame, so the texture is compared
    // each time and set only when it differs. `rect` is in the coordinates of the sprite's parent.
    void show(QSGTexture* texture, const QRectF& rect, double alpha) {
        if (image->texture() != texture)
            image->setTexture(texture);
        image->setRect(rect);
        opacity->setOpacity(alpha);
    }
    // At opacity 0 the renderer skips the subtree, while the nodes keep their texture and their
    // place for a later frame.
    void hide() { opacity->setOpacity(0); }
};

// A tile's shadow and picture under one transform and one opacity, so that they turn, stretch and
// fade together. Their quads are laid out around the origin, which is the tile's centre.
struct TileNodes {
    QSGTransformNode* transform = nullptr;
    QSGOpacityNode* opacity = nullptr;
    Sprite shadow;
    Sprite picture;
};

// A rotated, scaled mark (sparkles, confetti).
struct Turned {
    QSGTransformNode* transform = nullptr;
    Sprite sprite;

    void make(QQuickWindow* window, QSGNode* parent, QSGTexture* texture) {
        transform = new QSGTransformNode;
        sprite.make(window, transform, texture);
        // The transform joins the tree last, when the sprite below it already has its texture.
        parent->appendChildNode(transform);
    }
};

// The i-th element of a pool, made first if the pool is shorter. `texture` only gives new elements
// something to hold; an element already there keeps its last one, so callers still pass the wanted
// texture to `show`. The reference lasts until the same pool grows again.
template <typename T>
T& take(std::vector<T>& pool, std::size_t i, QQuickWindow* window, QSGNode* parent,
        QSGTexture* texture) {
    while (pool.size() <= i) {
        pool.emplace_back();
        pool.back().make(window, parent, texture);
    }
    return pool[i];
}

// The sheen crosses the blob in this many steps, each drawn once with the blob's circle as its
// mask: the band at step i is centred at (-1.6 + 3.2 i / (n - 1)) radii from the blob's centre.
constexpr int sheenFrames = 40;

// One step of the sheen: a band one radius wide, fading to nothing at both sides, clipped to the
// circle. The side is 256 pixels and the radius 128, so step 0 centres the band at -76.8 and it
// ends at -12.8, left of the image; step 39 centres it at 332.8, starting at 268.8, past the right
// edge. The sheen therefore enters and leaves without a jump.
QImage sheenImage(int step) {
    const int side = 64 * markScale;
    const double radius = side / 2.0;
    QImage image = blank(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    p.setClipPath(circle);
    const double centre = radius + radius * (-1.6 + 3.2 * step / (sheenFrames - 1));
    QLinearGradient gradient(centre - radius / 2, 0, centre + radius / 2, 0);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(0.25, withAlpha(Palette::pinkLight, 0.55));
    gradient.setColorAt(0.5, withAlpha(Qt::white, 0.5));
    gradient.setColorAt(0.75, withAlpha(Palette::pinkLight, 0.55));
    gradient.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(centre - radius / 2, 0, radius, side), gradient);
    p.end();
    return image;
}

} // namespace

// The root of the canvas's nodes, with its pools and its textures. Lives on the render thread.
struct TileCanvas::Nodes : QSGNode {
    // Indexed by the numeric value of `Mark`, one texture for each of its seven kinds.
    std::array<QSGTexture*, 7> marks{};
    std::array<QSGTexture*, 2> tileShadows{}; // resting, lifted
    std::array<QSGTexture*, 8> confettiColours{};
    std::array<QSGTexture*, sheenFrames> sheens{};
    // Keyed by the image's address; the entry holds the reference to that image beside its
    // texture.
    std::unordered_map<const TileImage*, std::pair<TileImageRef, QSGTexture*>> pictures;
    // The engine generation that `pictures` belongs to.
    std::uint64_t generation = 0;

    QSGNode* back = new QSGNode;   // blob shadow, glows
    QSGNode* middle = new QSGNode; // tiles, trails, rings, sparkles
    QSGNode* front = new QSGNode;  // sheen, burst, confetti
    Sprite blobShadow;
    // The pools only grow; elements beyond a frame's count are hidden, not deleted.
    std::vector<Sprite> glows;
    std::vector<TileNodes> tiles;
    std::vector<Sprite> dots;
    std::vector<Sprite> rings;
    std::vector<Turned> ticks; // a departing tile's sparkle, among the tiles
    Sprite sheen;
    std::vector<Turned> bursts; // the sparkles of the emptied blob, over everything
    std::vector<Turned> confetti;

    Nodes(QQuickWindow* window) {
        // Siblings are drawn in the order they are appended, so this order puts the tiles over the
        // glows and the confetti over the tiles.
        appendChildNode(back);
        appendChildNode(middle);
        appendChildNode(front);
        for (int i = 0; i < 7; ++i)
            marks[i] = texture(window, markImage(static_cast<Mark>(i)));
        const QImage shadow = markImage(Mark::shadow);
        tileShadows = {texture(window, faded(shadow, 0.12)), texture(window, faded(shadow, 0.28))};
        for (int i = 0; i < 8; ++i) {
            // 32 by 16 pixels, the two-to-one shape in which confetti is later shown, so the
            // rounded ends are not distorted.
            QImage image(8 * markScale, 4 * markScale, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            // `fromRgb` ignores the alpha byte, so the palette's numbers give opaque colours.
            p.setBrush(QColor::fromRgb(TilePose::palette[i]));
            p.drawRoundedRect(QRectF(0, 0, image.width(), image.height()), 2 * markScale,
                              2 * markScale);
            // The painter has to finish before the image is uploaded.
            p.end();
            confettiColours[i] = texture(window, image);
        }
        // These are 256 by 256 pixels each, 40 in all, and are made without the atlas flag, which
        // leaves the atlas to the small marks.
        for (int i = 0; i < sheenFrames; ++i)
            sheens[i] = window->createTextureFromImage(sheenImage(i));
        blobShadow.make(window, back, marks[static_cast<int>(Mark::blobShadow)]);
        sheen.make(window, front, sheens[0]);
        // Both start hidden: they were given a texture only because a node may not be without one.
        blobShadow.hide();
        sheen.hide();
    }
    // Deletes the textures only; the child nodes go afterwards with the QSGNode base and do not
    // own what they show.
    ~Nodes() override {
        for (auto* texture : marks)
            delete texture;
        for (auto* texture : tileShadows)
            delete texture;
        for (auto* texture : confettiColours)
            delete texture;
        for (auto* texture : sheens)
            delete texture;
        for (auto& [key, entry] : pictures)
            delete entry.second;
    }

    // The texture of a tile's picture, uploaded at the first request and reused for all tiles that
    // share the image. Returns null when there is no image or it is empty, and the caller then
    // hides the tile.
    QSGTexture* picture(QQuickWindow* window, const TileImageRef& image) {
        if (!image || image->image.isNull())
            return nullptr;
        auto it = pictures.find(image.get());
        if (it != pictures.end())
            return it->second.second;
        QSGTexture* made = texture(window, image->image);
        made->setFiltering(QSGTexture::Linear);
        pictures.emplace(image.get(), std::make_pair(image, made));
        return made;
    }
    // The tiles' picture nodes are first pointed at a mark that lives as long as the root, since
    // they would otherwise hold deleted textures. The next `show` gives them their new pictures.
    void dropPictures() {
        for (auto& tile : tiles)
            tile.picture.image->setTexture(marks[static_cast<int>(Mark::shadow)]);
        for (auto& [key, entry] : pictures)
            delete entry.second;
        pictures.clear();
    }
};

TileCanvas::TileCanvas(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt Quick does not call `updatePaintNode`.
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
}

TileCanvas::~TileCanvas() = default;

void TileCanvas::setFrameSource(QObject* source) {
    if (source == m_source)
        return;
    disconnect(m_frames);
    m_source = source;
    // The source arrives from QML as a plain QObject, so the cast finds out whether it is also a
    // SceneFrame. If it is not, `m_frame` is null and the canvas draws nothing.
    m_frame = dynamic_cast<SceneFrame*>(source);
    // Connected by name, because the static type here is QObject, which declares no
    // `frameAdvanced`.
    if (source && m_frame)
        m_frames = connect(source, SIGNAL(frameAdvanced()), this, SLOT(update()));
    emit frameSourceChanged();
    update();
}

// Nothing to free here: the textures belong to `Nodes` and go with it.
void TileCanvas::releaseResources() {}

// Paints a mark on a square of 128 pixels (32 points at `markScale`). The marks are stretched to
// their size when shown, so corner radii are given as shares of the side.
QImage TileCanvas::markImage(Mark mark) {
    const int side = 32 * markScale;
    QImage image = blank(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, side, side);
    switch (mark) {
    case Mark::shadow:
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::shadow);
        p.drawRoundedRect(all, 0.17 * side, 0.17 * side);
        break;
    case Mark::glow: {
        // A pen straddles its path, so the rectangle is inset by half the pen's width (2.4 of 4.8
        // pixels) to keep the outer half of the line inside the image.
        const double pen = 1.2 * markScale;
        p.setPen(QPen(withAlpha(Palette::pink, 0.7), pen));
        p.setBrush(Palette::blush);
        p.drawRoundedRect(all.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 0.22 * side,
                          0.22 * side);
        break;
    }
    case Mark::ring: {
        const double pen = 2 * markScale;
        p.setPen(QPen(Palette::pink, pen));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(all.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 0.24 * side,
                          0.24 * side);
        break;
    }
    case Mark::dotPink:
    case Mark::dotLilac:
        p.setPen(Qt::NoPen);
        p.setBrush(mark == Mark::dotPink ? Palette::pink : QColor::fromRgb(0xC9B6FF));
        p.drawEllipse(all);
        break;
    case Mark::sparkle: {
        QFont font;
        font.setBold(true);
        font.setPixelSize(side * 3 / 4);
        p.setFont(font);
        p.setPen(Palette::pink);
        p.drawText(all, Qt::AlignCenter, QString(QChar(0x2726)));
        break;
    }
    case Mark::blobShadow: {
        QRadialGradient gradient(all.center(), side / 2.0);
        gradient.setColorAt(0, withAlpha(Palette::shadow, 0.1));
        gradient.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawEllipse(all);
        break;
    }
    }
    p.end();
    return image;
}

// Qt Quick calls this on the render thread while the main thread is blocked, which is why the
// frame source can be read here without a lock. `old` is the root returned the last time, or null.
QSGNode* TileCanvas::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (!m_frame || !window()) {
        delete old;
        return nullptr;
    }
    auto* nodes = static_cast<Nodes*>(old);
    if (!nodes)
        nodes = new Nodes(window());
    QQuickWindow* w = window();
    const SceneEngine& engine = m_frame->engine();
    const SceneLayout& layout = m_frame->layout();
    const double now = m_frame->frameTime();
    // Done before any picture is looked up, so that a new generation starts with an empty map. A
    // fresh root has nothing to drop.
    if (engine.generation() != nodes->generation) {
        nodes->dropPictures();
        nodes->generation = engine.generation();
    }
    const TilePose::Frame frame = TilePose::frame(engine, layout, now);
    const auto& marks = nodes->marks;

    // The blob's shadow.
    if (frame.blobShadow) {
        // The round mark is squashed into an ellipse 14 below the blob's centre: for a radius of
        // 100, `h` is 105 and the shadow is 210 wide and 189 high.
        const double h = 1.05 * layout.blobRadius;
        nodes->blobShadow.show(
            marks[static_cast<int>(Mark::blobShadow)],
            QRectF(layout.blobCenter.x - h, layout.blobCenter.y - 0.9 * h + 14, 2 * h, 1.8 * h), 1);
    } else {
        nodes->blobShadow.hide();
    }

    // `i` runs on into the second loop, which hides the glows this frame does not use. The other
    // pools below follow the same pattern.
    std::size_t i = 0;
    for (; i < frame.glows.size(); ++i) {
        const auto& glow = frame.glows[i];
        take(nodes->glows, i, w, nodes->back, marks[static_cast<int>(Mark::glow)])
            .show(marks[static_cast<int>(Mark::glow)],
                  QRectF(glow.rect.x, glow.rect.y, glow.rect.width, glow.rect.height),
                  glow.opacity);
    }
    for (; i < nodes->glows.size(); ++i)
        nodes->glows[i].hide();

    // Tiles in order; each one's trail, shadow, picture, ring and sparkle.
    std::size_t dot = 0, ring = 0, tick = 0;
    const auto& tiles = engine.tiles();
    while (nodes->tiles.size() < frame.tiles.size()) {
        TileNodes t;
        t.transform = new QSGTransformNode;
        t.opacity = new QSGOpacityNode;
        t.transform->appendChildNode(t.opacity);
        t.shadow.make(w, t.opacity, marks[static_cast<int>(Mark::shadow)]);
        // The shadow mark stands in until `show` sets the real picture. The picture is appended
        // after the shadow and so covers it.
        t.picture.make(w, t.opacity, marks[static_cast<int>(Mark::shadow)]);
        nodes->middle->appendChildNode(t.transform);
        nodes->tiles.push_back(t);
    }
    // `k` is the place in the drawing order and `index` the tile in the engine. A node may serve
    // another tile in the next frame, so everything it shows is set anew each time.
    for (std::size_t k = 0; k < nodes->tiles.size(); ++k) {
        TileNodes& t = nodes->tiles[k];
        if (k >= frame.tiles.size()) {
            t.opacity->setOpacity(0);
            continue;
        }
        const auto& [index, pose] = frame.tiles[k];
        for (std::size_t n = 0; n < pose.trail.size(); ++n) {
            const auto& trailDot = pose.trail[n];
            // Colours alternate along each trail, while `dot` counts on across all tiles, so one
            // sprite can change colour between frames.
            QSGTexture* mark = marks[static_cast<int>(n % 2 == 0 ? Mark::dotPink : Mark::dotLilac)];
            take(nodes->dots, dot++, w, nodes->middle, mark)
                .show(mark,
                      QRectF(trailDot.p.x - trailDot.size / 2, trailDot.p.y - trailDot.size / 2,
                             trailDot.size, trailDot.size),
                      trailDot.alpha);
        }
        QSGTexture* picture = nodes->picture(w, tiles[index].image);
        // The matrix acts on a point from the last call to the first: the quad is scaled, turned
        // by `r` degrees around its centre and only then moved to its place.
        QMatrix4x4 matrix;
        matrix.translate(pose.p.x, pose.p.y);
        matrix.rotate(static_cast<float>(pose.r), 0, 0, 1);
        matrix.scale(static_cast<float>(pose.sx), static_cast<float>(pose.sy));
        t.transform->setMatrix(matrix);
        // Without a picture the tile and its shadow are hidden, but its trail, ring and sparkle
        // are still drawn.
        if (!picture) {
            t.opacity->setOpacity(0);
        } else {
            t.opacity->setOpacity(pose.alpha);
            const double s = pose.size;
            // The opacity is 1 because the shadow textures carry their own. The shadow lies lower
            // when the tile is lifted: for a size of 50, 11 instead of 4.
            t.shadow.show(nodes->tileShadows[pose.lifted ? 1 : 0],
                          QRectF(-s / 2, -s / 2 + (pose.lifted ? 0.22 : 0.08) * s, s, s), 1);
            t.picture.show(picture, QRectF(-s / 2, -s / 2, s, s), 1);
        }
        if (pose.ring) {
            const auto& r = *pose.ring;
            take(nodes->rings, ring++, w, nodes->middle, marks[static_cast<int>(Mark::ring)])
                .show(marks[static_cast<int>(Mark::ring)],
                      QRectF(r.p.x - r.size / 2, r.p.y - r.size / 2, r.size, r.size), r.alpha);
        }
        if (pose.tick > 0) {
            Turned& mark = take(nodes->ticks, tick++, w, nodes->middle,
                                marks[static_cast<int>(Mark::sparkle)]);
            QMatrix4x4 at;
            // Near the tile's upper right corner: for a size of 50, 21 to the right and 21 up. The
            // sparkle hangs under `middle`, not under the tile, so it neither turns nor scales
            // with it.
            at.translate(pose.p.x + 0.42 * pose.size, pose.p.y - 0.42 * pose.size);
            mark.transform->setMatrix(at);
            mark.sprite.show(marks[static_cast<int>(Mark::sparkle)], QRectF(-6, -6, 12, 12),
                             pose.tick);
        }
    }
    // Keep the tile pictures above their own trails and below later tiles' marks: the pools
    // draw in their own order, which is close enough for marks this small.
    for (; dot < nodes->dots.size(); ++dot)
        nodes->dots[dot].hide();
    for (; ring < nodes->rings.size(); ++ring)
        nodes->rings[ring].hide();
    for (; tick < nodes->ticks.size(); ++tick)
        nodes->ticks[tick].sprite.hide();

    // The sheen over the blob at the first launch, masked by the blob's circle.
    if (frame.sheen) {
        const auto& sh = *frame.sheen;
        // The inverse of the centre formula in `sheenImage`. With the centre at 200 and a radius
        // of 100, the path runs from 40 to 360; an `x` of 200 gives 0.5, then 19.5, which rounds
        // to step 20. The clamp keeps positions outside the path on the first or last step.
        const double progress = (sh.x - (sh.center.x - 1.6 * sh.radius)) / (3.2 * sh.radius);
        const int step = std::clamp(static_cast<int>(std::lround(progress * (sheenFrames - 1))), 0,
                                    sheenFrames - 1);
        nodes->sheen.show(
            nodes->sheens[step],
            QRectF(sh.center.x - sh.radius, sh.center.y - sh.radius, 2 * sh.radius, 2 * sh.radius),
            1);
    } else {
        nodes->sheen.hide();
    }
    std::size_t spark = 0;
    for (; spark < frame.burst.size(); ++spark) {
        const auto& sp = frame.burst[spark];
        Turned& mark =
            take(nodes->bursts, spark, w, nodes->front, marks[static_cast<int>(Mark::sparkle)]);
        // Scaling comes before moving, so the sparkle grows around its own centre.
        QMatrix4x4 at;
        at.translate(sp.p.x, sp.p.y);
        at.scale(static_cast<float>(sp.scale));
        mark.transform->setMatrix(at);
        mark.sprite.show(marks[static_cast<int>(Mark::sparkle)], QRectF(-6, -6, 12, 12),
                         sp.opacity);
    }
    for (; spark < nodes->bursts.size(); ++spark)
        nodes->bursts[spark].sprite.hide();

    std::size_t piece = 0;
    for (; piece < frame.confetti.size(); ++piece) {
        const auto& c = frame.confetti[piece];
        // `c.colour` has to be within 0..7, the range of `confettiColours`.
        Turned& mark =
            take(nodes->confetti, piece, w, nodes->front, nodes->confettiColours[c.colour]);
        QMatrix4x4 at;
        at.translate(c.p.x, c.p.y);
        at.rotate(static_cast<float>(c.rotation), 0, 0, 1);
        mark.transform->setMatrix(at);
        mark.sprite.show(nodes->confettiColours[c.colour],
                         QRectF(-c.size / 2, -c.size / 4, c.size, c.size / 2), c.opacity);
    }
    for (; piece < nodes->confetti.size(); ++piece)
        nodes->confetti[piece].sprite.hide();
    // Returning the same root keeps the pools and textures for the next frame.
    return nodes;
}

} // namespace quorrel
