#include "scene/SceneCardModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace quorrel {
namespace {

using Card = SceneCardModel::Card;

std::vector<Card> cards(int count, double y) {
    std::vector<Card> list;
    for (int i = 0; i < count; ++i) {
        Card card;
        card.category = "card";
        card.placed = true;
        card.rect = {10.0 * i, y, 200, 100};
        list.push_back(card);
    }
    return list;
}

TEST(SceneCardModel, OnlyChangedRolesSignalAndTheRowsStay) {
    SceneCardModel model;
    model.publish(cards(2, 2));
    ASSERT_EQ(model.rowCount(), 2);
    const QPersistentModelIndex first = model.index(0);
    EXPECT_EQ(model.data(first, SceneCardModel::placeRole).toRectF().x(), 0);
    EXPECT_EQ(model.data(model.index(1), SceneCardModel::placeRole).toRectF().x(), 10);
    EXPECT_FALSE(model.data(model.index(2), SceneCardModel::placeRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The same values again: nothing is announced.
    model.publish(cards(2, 2));
    EXPECT_EQ(changed.count(), 0);
    // One value of each card moves: one announcement per card, naming only that role.
    auto moved = cards(2, 3);
    moved[1].count = 4;
    model.publish(moved);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{SceneCardModel::placeRole});
    EXPECT_EQ(changed[1][2].value<QList<int>>(),
              (QList<int>{SceneCardModel::placeRole, SceneCardModel::countRole}));
    EXPECT_EQ(model.data(first, SceneCardModel::placeRole).toRectF().y(), 3);
    // A move far below a pixel is not one.
    changed.clear();
    auto tiny = moved;
    tiny[0].rect.moveTop(3 + 1e-6);
    tiny[0].glow = 1e-6;
    model.publish(tiny);
    EXPECT_EQ(changed.count(), 0);
    // More cards: the first rows stay (their delegates with them), new ones are appended.
    model.publish(cards(3, 3));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_TRUE(first.isValid());
    EXPECT_EQ(first.row(), 0);
    EXPECT_EQ(model.data(model.index(2), SceneCardModel::placeRole).toRectF().x(), 20);
    // Fewer cards: only the rows past them go.
    model.publish(cards(1, 3));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(first.isValid());
    EXPECT_EQ(reset.count(), 0);
}

TEST(SceneCardModel, DelegatesFollowTheValues) {
    SceneCardModel model;
    model.publish(cards(1, 1));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport QtQml.Models\n"
                      "Instantiator { property var model_; model: model_\n"
                      "  delegate: QtObject { required property rect place; required property int "
                      "count; property real y: place.y } }",
                      QUrl());
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{"model_", QVariant::fromValue(&model)}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    QObject* delegate = nullptr;
    QMetaObject::invokeMethod(view.get(), "objectAt", Q_RETURN_ARG(QObject*, delegate),
                              Q_ARG(int, 0));
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->property("y").toDouble(), 1);
    auto next = cards(1, 5);
    next[0].count = 7;
    model.publish(next);
    EXPECT_EQ(delegate->property("y").toDouble(), 5);
    EXPECT_EQ(delegate->property("count").toInt(), 7);
    // The same delegate: a changed value is not a new row.
    QObject* again = nullptr;
    QMetaObject::invokeMethod(view.get(), "objectAt", Q_RETURN_ARG(QObject*, again), Q_ARG(int, 0));
    EXPECT_EQ(again, delegate);
}

Card named(const char* category, double x) {
    Card card;
    card.category = category;
    card.placed = true;
    card.rect = {x, 0, 200, 100};
    return card;
}

double appearOf(const SceneCardModel& model, const QString& category) {
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.data(model.index(r), SceneCardModel::categoryRole).toString() == category)
            return model.data(model.index(r), SceneCardModel::appearRole).toDouble();
    return -1; // no row
}

// Published with a time, a new card fades in over half a second and a card that left stays
// with its last place while it fades out, then its row goes; a card that comes back while it
// leaves turns round from where it was; the other rows keep their delegates throughout.
TEST(SceneCardModel, CardsComeAndGoWithATransition) {
    SceneCardModel model;
    model.publish({named("a", 0)}, 10.0);
    EXPECT_DOUBLE_EQ(appearOf(model, "a"), 0);
    EXPECT_TRUE(model.transitioning());
    model.publish({named("a", 0)}, 10.25);
    const double half = appearOf(model, "a");
    EXPECT_GT(half, 0.5); // it eases out: most of the way at half time
    EXPECT_LT(half, 1);
    // The last step is smaller than a thousandth, and still announced.
    model.publish({named("a", 0)}, 10.49);
    model.publish({named("a", 0)}, 10.5);
    EXPECT_DOUBLE_EQ(appearOf(model, "a"), 1);
    EXPECT_FALSE(model.transitioning());

    // "b" comes; then "a" goes: its row stays, at its last place, fading.
    model.publish({named("a", 0), named("b", 300)}, 11.0);
    const QPersistentModelIndex b = model.index(1);
    model.publish({named("b", 310)}, 12.0);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_DOUBLE_EQ(appearOf(model, "a"), 1);
    EXPECT_EQ(model.data(model.index(0), SceneCardModel::placeRole).toRectF().x(), 0);
    EXPECT_EQ(model.data(b, SceneCardModel::placeRole).toRectF().x(), 310);
    model.publish({named("b", 310)}, 12.25);
    const double leaving = appearOf(model, "a");
    EXPECT_GT(leaving, 0);
    EXPECT_LT(leaving, 1);
    EXPECT_TRUE(model.transitioning());
    // Back before it has gone: it rises again from where it was.
    model.publish({named("a", 0), named("b", 310)}, 12.3);
    EXPECT_GT(appearOf(model, "a"), 0);
    EXPECT_LT(appearOf(model, "a"), 1);
    model.publish({named("b", 310)}, 13.0);
    model.publish({named("b", 310)}, 13.6);
    EXPECT_EQ(appearOf(model, "a"), -1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.row(), 0);
    EXPECT_FALSE(model.transitioning());

    // Reduce motion and publishing without a time: cards are there or not, at once.
    model.publish({named("b", 310), named("c", 600)}, 14.0, true);
    EXPECT_DOUBLE_EQ(appearOf(model, "c"), 1);
    model.publish({named("c", 600)}, 14.0, true);
    EXPECT_EQ(appearOf(model, "b"), -1);
    model.publish({named("c", 600), named("d", 900)});
    EXPECT_DOUBLE_EQ(appearOf(model, "d"), 1);
    EXPECT_FALSE(model.transitioning());
}

// Many cards arriving in one frame come in a few a frame, in their order, each fading in from
// its own arrival, and the model reports a transition until the last is in; a card that leaves
// before its turn never comes. Reduce motion and publishing without a time put them all in at once.
TEST(SceneCardModel, ManyNewCardsComeInAFewAFrameInTheirOrder) {
    SceneCardModel model;
    const int perFrame = SceneCardModel::insertionsPerFrame;
    // More than two frames' worth; the last leaves again before its turn.
    const int count = 2 * perFrame + 3;
    const int staying = count - 1;
    std::vector<QString> names;
    std::vector<Card> all;
    for (int i = 0; i < count; ++i) {
        names.push_back(QStringLiteral("c%1").arg(i));
        Card card = named("", 100.0 * i);
        card.category = names.back();
        all.push_back(card);
    }
    const std::vector<Card> shown(all.begin(), all.begin() + staying);
    QSignalSpy inserted(&model, &SceneCardModel::rowsInserted);
    std::vector<int> rowsAfter, expected;
    double t = 1.0;
    for (int frame = 0; frame < staying / perFrame + 2; ++frame, t += 0.016) {
        model.publish(frame == 0 ? all : shown, t);
        rowsAfter.push_back(model.rowCount());
        expected.push_back(std::min(staying, (frame + 1) * perFrame));
        if (model.rowCount() < staying) {
            EXPECT_TRUE(model.transitioning());
        }
    }
    EXPECT_EQ(rowsAfter, expected);
    for (const QList<QVariant>& rows : inserted)
        EXPECT_LE(rows.at(2).toInt() - rows.at(1).toInt() + 1, perFrame);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.data(model.index(r), SceneCardModel::categoryRole).toString(),
                  names[static_cast<std::size_t>(r)]);
    EXPECT_EQ(appearOf(model, names.back()), -1);
    // The last to come in is still fading in when the first is nearly shown.
    EXPECT_GT(appearOf(model, names.front()), appearOf(model, names[staying - 1]));
    EXPECT_GT(appearOf(model, names[staying - 1]), 0);

    for (const bool still : {true, false}) {
        SceneCardModel at;
        if (still) {
            at.publish(all, 1.0, true);
        } else {
            at.publish(all);
        }
        EXPECT_EQ(at.rowCount(), count);
        EXPECT_FALSE(at.transitioning());
    }
}

// Rows follow their categories: when a card in the middle goes, the cards after it keep their
// own rows (and delegates) instead of shifting into the row before.
TEST(SceneCardModel, ARowKeepsItsCategory) {
    SceneCardModel model;
    model.publish({named("a", 0), named("b", 100), named("c", 200)});
    const QPersistentModelIndex c = model.index(2);
    model.publish({named("a", 0), named("c", 210)});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(model.data(c, SceneCardModel::categoryRole).toString(), "c");
    EXPECT_EQ(model.data(c, SceneCardModel::placeRole).toRectF().x(), 210);
}

} // namespace
} // namespace quorrel
