#pragma once

#include "scene/SceneEngine.h"
#include "scene/SceneLayout.h"

#include <QAbstractListModel>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quorrel {

// The category cards of the scene's frame as a list model, one row per card, for the scene's
// card delegates. Each frame publishes every card's values; a row's roles that changed (as
// `looksSame` tells) are announced with one `dataChanged`, rows are inserted and removed only when
// cards come and go, so a resting card's bindings do not run. A row belongs to its category (a
// row of the same category takes the values of the next frame, in order where several share
// one); new rows are appended. Published with a time, cards come and go with a transition: a new
// card's `appear` rises from 0 to 1 over `transitionSeconds`, and a card that left stays, with
// its last values, while its `appear` falls back to 0; then at most `insertionsPerFrame` new rows
// come in one frame and the others in the frames after, in their order, so that making their
// delegates is spread over frames instead of stalling one. Main thread only.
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
        liftRole,   // the hover spring, 0 at rest to 1 lifted
        fanRole,    // the pictures it fans out while hovered (QImages, at most three)
        appearRole, // its insertion or removal: 0 gone to 1 shown (eased)
    };

    static constexpr double transitionSeconds = 0.5;
    static constexpr int insertionsPerFrame = 8;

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
        double appear = 1;
    };

    explicit SceneCardModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Card `index` of the engine in this frame, all but its lift and fan (which follow the
    // pointer).
    static Card frameOf(const SceneEngine& engine, const SceneLayout& layout, int index, double now,
                        bool still);

    // Makes the rows these cards: changed roles of existing rows are announced, rows whose
    // category is no longer among them removed, new ones appended. With `now` (seconds), rows
    // come and go with their transition, new ones a few a frame, and `still` (reduce motion) skips
    // it.
    void publish(std::vector<Card> cards, std::optional<double> now = std::nullopt,
                 bool still = false);
    // Whether a card is still coming, waiting to come or going.
    bool transitioning() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether two frame values draw the same: numbers within a thousandth (of a point, a second
    // or a level) count as equal, and lists and maps are compared item by item. The layout eases
    // towards its places by ever smaller steps, which no one sees once they are this small.
    static bool looksSame(double a, double b);
    static bool looksSame(const QVariant& a, const QVariant& b);

private:
    struct Row {
        Card card;
        // The transition's linear progress: 0 gone, 1 shown; when it changed last, and whether
        // the card is leaving.
        double level = 1;
        double levelAt = 0;
        bool leaving = false;
    };

    static QVector<int> changedRoles(const Card& a, const Card& b);
    void update(int row, Card next);

    std::vector<Row> m_rows;
    bool m_transitioning = false;
};

} // namespace quorrel
