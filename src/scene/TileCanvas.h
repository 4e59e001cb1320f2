#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <unordered_map>

namespace quorrel {

class SceneFrame;
struct TileImage;

// Draws every moving thing of the sort scene in one item: the blob's shadow, the slot glows, the
// tiles with their trails, shadows, pictures, rings and sparkles, the sheen, the burst and the
// confetti (the new-name labels are text, drawn by the scene's QML from the same frame). Scene
// graph nodes are pooled: a picture's texture is made once, small shared textures serve the
// dots, rings, glows, shadows and confetti, and per frame only matrices, rectangles and
// opacities change. Takes no pointer input. Works with the OpenGL and the software renderer.
// `frameSource` is the object running the frames (a SceneFrame with a frameAdvanced() signal).
class TileCanvas : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* frameSource READ frameSource WRITE setFrameSource NOTIFY frameSourceChanged)
public:
    explicit TileCanvas(QQuickItem* parent = nullptr);
    ~TileCanvas() override;

    QObject* frameSource() const { return m_source; }
    void setFrameSource(QObject* source);

    // The shared mark pictures, drawn once: a rounded square, a filled rounded square with its
    // outline, a ring, two dots, the sparkle, the blob's soft shadow.
    enum class Mark { shadow, glow, ring, dotPink, dotLilac, sparkle, blobShadow };
    static QImage markImage(Mark mark);

signals:
    void frameSourceChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void releaseResources() override;

private:
    struct Nodes;

    QPointer<QObject> m_source;
    SceneFrame* m_frame = nullptr;
    QMetaObject::Connection m_frames;
};

} // namespace quorrel
