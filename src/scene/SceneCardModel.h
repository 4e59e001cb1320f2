#pragma once

#include "scene/SceneEngine.h"
#include "scene/SceneLayout.h"

#include <QAbstractListModel>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quorrel {

// The category cards of the scene's frame as a list model, one row per card of the engine in
// its order, for the scene's card delegates. Each frame publishes every card's values; a row's
// roles that changed (as `looksSame` tells) are announced with one `dataChanged`, rows are
// inserted and removed only when cards come and go, so a resting card's bindings do not run.
// Main thread only.
class SceneCardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the scene controller publishes its cards")

public:
    enum Role {
        categoryRole = Qt::UserRole + 1, // the category's key
        titleRole,
        placedRole, // the layout has a place for it; a card without one is not drawn
        placeRole,  // its rectangle in the layout (empty when not placed)
        countRole,
        glowRole, // the beat levels
        wobbleRole,
        flashRole,
        plusNRole, // the "+n" bubble (0: none) and its age from 0 to 1
        plusTRole,
        doneAgeRole, // -1 while not complete; 9, at rest, once the mark has settled
        doneScaleRole,
        liftRole, // the hover spring, 0 at rest to 1 lifted
        fanRole,  // the pictures it fans out while hovered (QImages, at most three)
    };

    // One card's values in a frame.
    struct Card {
        QString category;
        QString title;
        bool placed = false;
        QRectF rect;
        int count = 0;
        double glow = 0;
        double wobble = 0;
        double flash = 0;
        int plusN = 0;
        double plusT = 0;
        double doneAge = -1;
        double doneScale = 0;
        double lift = 0;
        std::vector<TileImageRef> fan;
    };

    explicit SceneCardModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Card `index` of the engine in this frame, all but its lift and fan (which follow the
    // pointer).
    static Card frameOf(const SceneEngine& engine, const SceneLayout& layout, int index, double now,
                        bool still);

    // Makes the rows these cards: changed roles of existing rows are announced, rows past the
    // new count removed, new ones appended.
    void publish(std::vector<Card> cards);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether two frame values draw the same: numbers within a thousandth (of a point, a second
    // or a level) count as equal, and lists and maps are compared item by item. The layout eases
    // towards its places by ever smaller steps, which no one sees once they are this small.
    static bool looksSame(double a, double b);
    static bool looksSame(const QVariant& a, const QVariant& b);

private:
    static QVector<int> changedRoles(const Card& a, const Card& b);

    std::vector<Card> m_cards;
};

} // namespace quorrel
