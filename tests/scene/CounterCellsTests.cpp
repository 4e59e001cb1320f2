#include "scene/CounterCells.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quorrel {
namespace {

using Role = CounterCells::Role;

QString characters(const CounterCells& cells) {
    QString text;
    for (int row = 0; row < cells.rowCount(); ++row)
        text += cells.data(cells.index(row), Role::characterRole).toString();
    return text;
}

// Places from the right of the rows that start a digit group, left to right.
std::vector<int> groupStarts(const CounterCells& cells) {
    std::vector<int> places;
    for (int row = 0; row < cells.rowCount(); ++row)
        if (cells.data(cells.index(row), Role::startsGroupRole).toBool())
            places.push_back(cells.data(cells.index(row), Role::placeRole).toInt());
    return places;
}

// A new value announces only the rows whose character changed, each with the character that
// leaves and one more roll; leading characters come and go as rows inserted and removed on the
// left, so every other row keeps its place and nothing is made anew.
TEST(CounterCells, OnlyChangedCharactersRollAndLeadingOnesComeAndGo) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale french(QLocale::French, QLocale::France);
    struct Case {
        const char* name;
        QLocale locale;
        int from, to;
        QString shown;
        int inserted, removed;
        // The places announced and the characters leaving them, right to left.
        std::vector<std::pair<int, QString>> rolled;
        std::vector<int> groupStarts;
    } cases[] = {
        {"units and tens", english, 1239, 1240, "1,240", 0, 0, {{0, "9"}, {1, "3"}}, {}},
        {"a new leading digit", english, 9, 10, "10", 1, 0, {{0, "9"}}, {}},
        {"a separator comes",
         english,
         999,
         1000,
         "1,000",
         2,
         0,
         {{0, "9"}, {1, "9"}, {2, "9"}},
         {}},
        {"leading digits go", english, 1000, 999, "999", 0, 2, {{0, "0"}, {1, "0"}, {2, "0"}}, {}},
        {"a new group", french, 999, 1000, "1000", 1, 0, {{0, "9"}, {1, "9"}, {2, "9"}}, {2}},
        {"the same value", english, 1239, 1239, "1,239", 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resting at `from`, as QML makes it.
        CounterCells cells(c.locale);
        cells.classBegin();
        cells.setValue(c.from);
        cells.componentComplete();
        QSignalSpy changed(&cells, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&cells, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&cells, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&cells, &QAbstractItemModel::modelReset);
        cells.setValue(c.to);
        EXPECT_EQ(characters(cells), c.shown);
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(inserted.count(), c.inserted > 0 ? 1 : 0);
        if (!inserted.isEmpty()) {
            EXPECT_EQ(inserted[0][1].toInt(), 0);
            EXPECT_EQ(inserted[0][2].toInt(), c.inserted - 1);
        }
        EXPECT_EQ(removed.count(), c.removed > 0 ? 1 : 0);
        if (!removed.isEmpty()) {
            EXPECT_EQ(removed[0][1].toInt(), 0);
            EXPECT_EQ(removed[0][2].toInt(), c.removed - 1);
        }
        std::vector<std::pair<int, QString>> rolled;
        for (const QList<QVariant>& signal : changed) {
            const QModelIndex at = signal[0].toModelIndex();
            const auto roles = signal[2].value<QList<int>>();
            if (!roles.contains(Role::characterRole))
                continue;
            EXPECT_TRUE(roles.contains(Role::leavingRole));
            EXPECT_EQ(cells.data(at, Role::rollsRole).toInt(), 1);
            rolled.emplace_back(cells.data(at, Role::placeRole).toInt(),
                                cells.data(at, Role::leavingRole).toString());
        }
        std::sort(rolled.begin(), rolled.end());
        EXPECT_EQ(rolled, c.rolled);
        EXPECT_EQ(groupStarts(cells), c.groupStarts);
        // Rows that did not roll have nothing leaving.
        for (int row = 0; row < cells.rowCount(); ++row) {
            const QModelIndex at = cells.index(row);
            const int place = at.data(Role::placeRole).toInt();
            const bool rolls = std::any_of(rolled.begin(), rolled.end(),
                                           [&](const auto& r) { return r.first == place; });
            EXPECT_EQ(at.data(Role::rollsRole).toInt(), rolls ? 1 : 0) << place;
        }
    }
}

// Made in QML, the counter shows the first value it is given as it stands: nothing rolls.
TEST(CounterCells, TheFirstValueFromQmlDoesNotRoll) {
    CounterCells cells(QLocale(QLocale::English, QLocale::UnitedStates));
    cells.classBegin();
    cells.setValue(1239);
    cells.componentComplete();
    EXPECT_EQ(characters(cells), "1,239");
    for (int row = 0; row < cells.rowCount(); ++row) {
        EXPECT_EQ(cells.data(cells.index(row), Role::rollsRole).toInt(), 0);
        EXPECT_EQ(cells.data(cells.index(row), Role::leavingRole).toString(), "");
    }
    cells.setValue(1240);
    EXPECT_EQ(cells.data(cells.index(4), Role::leavingRole).toString(), "9");
    EXPECT_EQ(cells.data(cells.index(4), Role::rollsRole).toInt(), 1);
}

// A place whose character changes rolls from 0 to 1, and rolls anew from the start at each
// further change; places that stay rest. Not animated, a change rests at once, and a counter
// that stops being animated rests the places that still roll.
TEST(CounterCells, ChangedPlacesRollOnTheCellsClockAndRestWhenNotAnimated) {
    CounterCells cells(QLocale(QLocale::English, QLocale::UnitedStates));
    cells.classBegin();
    cells.setValue(1239);
    cells.componentComplete();
    cells.setRollDuration(120);
    const auto texts = [&](int place) {
        return cells.data(cells.index(cells.rowCount() - 1 - place), Role::textsRole)
            .value<CounterTexts*>();
    };
    cells.setValue(1240);
    ASSERT_TRUE(texts(0) && texts(1) && texts(2));
    for (int place : {0, 1}) {
        EXPECT_TRUE(texts(place)->rolling()) << place;
        EXPECT_EQ(texts(place)->progress(), 0) << place;
    }
    EXPECT_FALSE(texts(2)->rolling());
    EXPECT_EQ(texts(2)->progress(), 1);
    // Under way, then anew from the start for the units.
    EXPECT_TRUE(QTest::qWaitFor([&] { return texts(0)->progress() > 0; }, 2000));
    cells.setValue(1241);
    EXPECT_EQ(texts(0)->progress(), 0);
    EXPECT_TRUE(texts(0)->rolling());
    // Every place comes to rest, each at 1, having risen without going back.
    double last = 0;
    bool steady = true;
    QObject::connect(texts(0), &CounterTexts::progressChanged, [&] {
        steady = steady && texts(0)->progress() >= last;
        last = texts(0)->progress();
    });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !texts(0)->rolling() && !texts(1)->rolling(); }, 2000));
    EXPECT_TRUE(steady);
    EXPECT_EQ(texts(0)->progress(), 1);
    EXPECT_EQ(texts(1)->progress(), 1);

    cells.setValue(1242);
    ASSERT_TRUE(texts(0)->rolling());
    cells.setAnimated(false);
    EXPECT_FALSE(texts(0)->rolling());
    EXPECT_EQ(texts(0)->progress(), 1);
    cells.setValue(1243);
    EXPECT_FALSE(texts(0)->rolling());
    EXPECT_EQ(texts(0)->progress(), 1);
}

} // namespace
} // namespace quorrel
