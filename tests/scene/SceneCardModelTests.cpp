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

} // namespace
} // namespace quorrel
