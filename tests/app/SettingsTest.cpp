/*
 * Runs Settings against the real QSettings store, emptied at the start of each test. Values go in
 * through setters or straight into the store, and are read back through a second Settings object
 * to show that they were saved and not just held in memory. Signal spies check that a change is
 * announced once and that setting an equal value is silent.
 */
#include "app/Settings.h"
#include "app/AppTestSupport.h"

namespace quorrel::test {

// The settings alone, over the stored settings of a fresh account.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Sounds come on for a stored true and for the text "true", but the number 1 leaves them off.
    // An unknown style falls back to bubble.
    void theViewSettingsAreRestoredAndOnlyKnownStylesTake_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("sounds");
        QTest::newRow("first launch") << QVariantMap{} << "bubble" << false;
        QTest::newRow("stored") << QVariantMap{{"animationStyle", "closeUp"}, {"sounds", true}}
                                << "closeUp" << true;
        QTest::newRow("texts") << QVariantMap{{"animationStyle", "bubble"}, {"sounds", "true"}}
                               << "bubble" << true;
        QTest::newRow("unknown style and a number")
            << QVariantMap{{"animationStyle", "fireworks"}, {"sounds", 1}} << "bubble" << false;
    }
    void theViewSettingsAreRestoredAndOnlyKnownStylesTake() {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, style);
        QFETCH(bool, sounds);
        QTemporaryDir home;
        clearSettings();
        {
            // The inner scope destroys this writer, which flushes the values, before the Settings
            // under test reads them.
            QSettings settings("Quorrel", "Quorrel");
            for (auto it = stored.begin(); it != stored.end(); ++it)
                settings.setValue(it.key(), it.value());
        }
        Settings settings(home.path().toStdString());
        const auto styleText = [](const Settings& s) {
            return QString::fromUtf8(rawValue(s.animationStyle()));
        };
        QCOMPARE(styleText(settings), style);
        QCOMPARE(settings.sounds(), sounds);

        QSignalSpy styleChanges(&settings, &Settings::animationStyleChanged);
        settings.setAnimationStyle(settings.animationStyle());
        QCOMPARE(styleChanges.count(), 0);
        // Picks whichever style is not current, so that the setter makes a real change in every
        // row.
        const SceneStyle other = settings.animationStyle() == SceneStyle::bubble
                                     ? SceneStyle::closeUp
                                     : SceneStyle::bubble;
        settings.setAnimationStyle(other);
        settings.setSounds(!sounds);
        QCOMPARE(styleChanges.count(), 1);
        QCOMPARE(Settings(home.path().toStdString()).animationStyle(), other);
        QCOMPARE(QSettings("Quorrel", "Quorrel").value("animationStyle").toString(),
                 QString::fromUtf8(rawValue(other)));
        QCOMPARE(Settings(home.path().toStdString()).sounds(), !sounds);
    }

    // The first launch can be taken once per account, not once per object: a new Settings finds it
    // already taken. The usage id is made when first asked for and then stays the same.
    void theFirstLaunchIsTakenOnceAndTheUsageIdKept() {
        QTemporaryDir home;
        clearSettings();
        Settings settings(home.path().toStdString());
        QVERIFY(settings.takeFirstLaunch());
        QVERIFY(!settings.takeFirstLaunch());
        QVERIFY(!Settings(home.path().toStdString()).takeFirstLaunch());
        const QString id = Settings::usageId();
        QVERIFY(!id.isEmpty());
        QCOMPARE(Settings::usageId(), id);
    }

    void theMirrorIsTrimmedAndItsChangesSignalled() {
        QTemporaryDir home;
        clearSettings();
        Settings settings(home.path().toStdString());
        QSignalSpy changes(&settings, &Settings::modelMirrorChanged);
        settings.setModelMirror("  /media/usb/models ");
        QCOMPARE(settings.modelMirror(), QString("/media/usb/models"));
        // This equals the trimmed value already held, so no second signal is sent and the count
        // stays at 1.
        settings.setModelMirror("/media/usb/models");
        QCOMPARE(changes.count(), 1);
        // A blank text trims to nothing, which removes the stored key instead of saving an empty
        // value. That is a real change, hence the second signal.
        settings.setModelMirror(" ");
        QVERIFY(settings.modelMirror().isEmpty());
        QVERIFY(!QSettings("Quorrel", "Quorrel").contains("modelMirror"));
        QCOMPARE(changes.count(), 2);
    }
};

QUORREL_APP_TEST(SettingsTest)

} // namespace quorrel::test

#include "SettingsTest.moc"
