/*
 * Checks how desktop settings turn into a wish to reduce motion. The table feeds namespace, key
 * and value to the static reduceFrom, which answers yes, no or nothing at all. The second test
 * sends settings through apply on a live object, where an answer that differs from the current
 * state changes it and emits reduceChanged, and a setting that says nothing leaves it alone.
 */
#include "app/DesktopMotion.h"
#include "app/AppTestSupport.h"

#include <QDBusVariant>

namespace quorrel::test {

class DesktopMotionTest : public QObject {
    Q_OBJECT

private slots:
    void settingsSayWhetherToReduceMotion_data() {
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("reduce"); // -1: says nothing
        const QString gnome = DesktopMotion::gnomeNamespace, kde = DesktopMotion::kdeNamespace;
        // The GNOME setting has the opposite sense: animations off (false) means reduce (1),
        // animations on means 0.
        QTest::newRow("gnome off") << gnome << "enable-animations" << QVariant(false) << 1;
        QTest::newRow("gnome on") << gnome << "enable-animations" << QVariant(true) << 0;
        // The value sits inside two nested QDBusVariant layers. Unwrapping just one would leave a
        // variant instead of a bool, and the setting would seem to say nothing.
        QTest::newRow("gnome, as the portal wraps it")
            << gnome << "enable-animations"
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false)))) << 1;
        // Text is not converted: the string "false" gives no answer, although QVariant itself
        // could turn it into a bool.
        QTest::newRow("gnome text") << gnome << "enable-animations" << QVariant("false") << -1;
        // For KDE the value is a duration factor: 0 makes animations instant and counts as reduce,
        // while 2.0 lengthens them and does not.
        QTest::newRow("kde instant") << kde << "AnimationDurationFactor" << QVariant(0.0) << 1;
        QTest::newRow("kde slower") << kde << "AnimationDurationFactor" << QVariant(2.0) << 0;
        QTest::newRow("kde text") << kde << "AnimationDurationFactor" << QVariant("fast") << -1;
        QTest::newRow("other key") << gnome << "clock-format" << QVariant(false) << -1;
        QTest::newRow("other namespace") << "org.freedesktop.appearance"
                                         << "enable-animations" << QVariant(false) << -1;
    }
    void settingsSayWhetherToReduceMotion() {
        QFETCH(QString, space);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, reduce);
        const auto said = DesktopMotion::reduceFrom(space, key, value);
        // A row with -1 expects an empty optional, so the value is compared only when there is
        // one.
        QCOMPARE(said.has_value(), reduce >= 0);
        if (said)
            QCOMPARE(*said, reduce == 1);
    }

    void aChangeIsFollowedAndNotifiedOnce() {
        DesktopMotion motion(false);
        QSignalSpy changes(&motion, &DesktopMotion::reduceChanged);
        QVERIFY(!motion.reduce());
        motion.apply(DesktopMotion::gnomeNamespace, DesktopMotion::gnomeKey, false);
        // Repeating a value must not notify again, and the unrelated key after it must neither
        // notify nor undo the state, which is why the count stays at 1.
        motion.apply(DesktopMotion::gnomeNamespace, DesktopMotion::gnomeKey, false);
        motion.apply(DesktopMotion::gnomeNamespace, "clock-format", true);
        QVERIFY(motion.reduce());
        QCOMPARE(changes.count(), 1);
        // The latest setting that says something wins, whichever desktop it comes from: a KDE
        // factor of 1.0 turns off the reduction that GNOME's false turned on.
        motion.apply(DesktopMotion::kdeNamespace, DesktopMotion::kdeKey, 1.0);
        QVERIFY(!motion.reduce());
        QCOMPARE(changes.count(), 2);
    }
};

QUORREL_APP_TEST(DesktopMotionTest)

} // namespace quorrel::test

#include "DesktopMotionTest.moc"
