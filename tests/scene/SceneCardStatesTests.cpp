/*
 * Publishes rows of named values into SceneCardStates and watches the notify signals of the
 * objects it hands out. Each row has one object that outlives later publishes, so a delegate can
 * hold it. Publishing compares new values with the stored ones and signals just the properties
 * that changed, and QML bindings rely on those signals.
 */
#include "scene/SceneCardFrame.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace quorrel {
namespace {

// The notify signal of `object`'s property `name`, spied on.
std::unique_ptr<QSignalSpy> spyOn(QObject* object, const char* name) {
    // The property is looked up by name at run time, so it must have been published before; an
    // unknown name gives null, which the caller has to check.
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        return nullptr;
    return std::make_unique<QSignalSpy>(object, meta->property(index).notifySignal());
}

TEST(SceneCardStates, OnlyChangedValuesSignalAndTheObjectsStay) {
    QObject owner;
    SceneCardStates states(&owner);
    double y = 2;
    // y is captured by reference, so setting it and publishing again changes that value in each
    // published row while x and key stay the same.
    auto values = [&](int i) {
        return QVariantMap{{"x", 10.0 * i}, {"y", y}, {"key", "card"}};
    };
    states.publish(2, values);
    QObject* first = states.at(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->property("x").toDouble(), 0);
    EXPECT_EQ(states.at(1)->property("x").toDouble(), 10);
    EXPECT_EQ(states.at(2), nullptr);
    EXPECT_EQ(states.at(-1), nullptr);

    auto xSpy = spyOn(first, "x");
    auto ySpy = spyOn(first, "y");
    auto keySpy = spyOn(first, "key");
    ASSERT_TRUE(xSpy && ySpy && keySpy);
    y = 3;
    states.publish(3, values);
    EXPECT_EQ(xSpy->count(), 0);
    EXPECT_EQ(keySpy->count(), 0);
    EXPECT_EQ(ySpy->count(), 1);
    EXPECT_EQ(first->property("y").toDouble(), 3);
    // A move far below a pixel is not one.
    y = 3 + 1e-6;
    states.publish(3, values);
    EXPECT_EQ(ySpy->count(), 1);
    // More cards: the first ones keep their objects (their delegates hold them).
    EXPECT_EQ(states.at(0), first);
    EXPECT_EQ(states.at(2)->property("x").toDouble(), 20);
    // Fewer cards: the others keep their last values.
    y = 4;
    states.publish(1, values);
    // The value is exactly 3, so neither the skipped step of 1e-6 nor the 4 published for row 0
    // alone reached this object.
    EXPECT_EQ(states.at(2)->property("y").toDouble(), 3);
}

TEST(SceneCardStates, QmlBindingsFollowTheValues) {
    QObject owner;
    SceneCardStates states(&owner);
    double x = 1;
    states.publish(1, [&](int) { return QVariantMap{{"x", x}}; });
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The binding reads card.x again when that property signals, so the second publish must notify
    // on the same object for view to show 5.
    component.setData("import QtQml\nQtObject { property var card; property real x: card.x }",
                      QUrl());
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{"card", QVariant::fromValue(states.at(0))}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    EXPECT_EQ(view->property("x").toDouble(), 1);
    x = 5;
    states.publish(1, [&](int) { return QVariantMap{{"x", x}}; });
    EXPECT_EQ(view->property("x").toDouble(), 5);
}

} // namespace
} // namespace quorrel
