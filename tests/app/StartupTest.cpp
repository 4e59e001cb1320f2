#include "app/AppTestSupport.h"
#include "app/UsageReporter.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>

namespace quorrel::test {

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void storedKeysBecomeFields_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("sortAllFiles");
        QTest::addColumn<bool>("keepNames");
        QTest::addColumn<bool>("downloadsSource");
        QTest::addColumn<QString>("output"); // "", "@out" or "@gone"
        const QVariantMap none;
        QTest::newRow("first launch") << none << true << false << true << QString();
        QTest::newRow("booleans stored")
            << QVariantMap{{"sortAllFiles", false}, {"keepNames", true}} << false << true << true
            << QString();
        QTest::newRow("boolean texts")
            << QVariantMap{{"sortAllFiles", "false"}, {"keepNames", "true"}} << false << true
            << true << QString();
        QTest::newRow("other texts take the defaults")
            << QVariantMap{{"sortAllFiles", "no"}, {"keepNames", "yes"}} << true << false << true
            << QString();
        QTest::newRow("numbers take the defaults")
            << QVariantMap{{"sortAllFiles", 0}, {"keepNames", 1}} << true << false << true
            << QString();
        QTest::newRow("folders that exist")
            << QVariantMap{{"sourceBookmark", "@src"}, {"outputBookmark", "@out"}} << true << false
            << false << QString("@out");
        // A chosen output folder that is gone (an unplugged disk) stays chosen: sorts say so
        // rather than writing to the default location.
        QTest::newRow("folders deleted since")
            << QVariantMap{{"sourceBookmark", "@gone"}, {"outputBookmark", "@gone"}} << true
            << false << true << QString("@gone");
        QTest::newRow("relative paths")
            << QVariantMap{{"sourceBookmark", "src"}, {"outputBookmark", "out"}} << true << false
            << true << QString();
    }

    void storedKeysBecomeFields() {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, sortAllFiles);
        QFETCH(bool, keepNames);
        QFETCH(bool, downloadsSource);
        QFETCH(QString, output);
        AppFixture fixture;
        const auto src = fixture.folder("src", {});
        const auto out = fixture.folder("out", {});
        {
            QSettings settings("Quorrel", "Quorrel");
            for (auto it = stored.begin(); it != stored.end(); ++it) {
                QVariant value = it.value();
                if (value.toString() == "@src")
                    value = QString::fromStdString(src.string());
                else if (value.toString() == "@out")
                    value = QString::fromStdString(out.string());
                else if (value.toString() == "@gone")
                    value = QString::fromStdString((fixture.home / "gone").string());
                settings.setValue(it.key(), value);
            }
        }
        AppModel model(fixture.services());
        QCOMPARE(model.settings()->sortAllFiles(), sortAllFiles);
        QCOMPARE(model.settings()->keepNames(), keepNames);
        // Downloads, or the home folder where there is no Downloads folder.
        const auto downloads = std::filesystem::path(
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString());
        const auto fallback = std::filesystem::is_directory(downloads)
                                  ? downloads
                                  : std::filesystem::path(QDir::homePath().toStdString());
        QCOMPARE(model.settings()->sourcePath() == fallback, downloadsSource);
        if (!downloadsSource)
            QCOMPARE(model.settings()->sourcePath(), src);
        const auto chosen = output == "@out"    ? std::optional(out)
                            : output == "@gone" ? std::optional(fixture.home / "gone")
                                                : std::nullopt;
        QCOMPARE(model.settings()->outputPath(), chosen);
        QCOMPARE(model.settings()->outputLocationPath(), chosen.value_or(fixture.home / "Quorrel"));
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        QVERIFY(model.session()->error().isEmpty());
    }

    // The start card never offers a folder that is not there: without a Downloads folder the
    // source starts at the home folder.
    void theDefaultSourceFolderExists() {
        AppFixture fixture;
        const auto downloads = std::filesystem::path(
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString());
        std::filesystem::remove_all(downloads);
        QCOMPARE(Settings(fixture.home).sourcePath(),
                 std::filesystem::path(QDir::homePath().toStdString()));
        std::filesystem::create_directories(downloads);
        QCOMPARE(Settings(fixture.home).sourcePath(), downloads);
        AppModel model(fixture.services());
        QCOMPARE(model.settings()->sourcePath(), downloads);
        std::filesystem::remove_all(downloads);
    }

    void assignmentsAreStoredForTheNextLaunch() {
        AppFixture fixture;
        const auto out = fixture.folder("out", {});
        const auto src = fixture.folder("src", {});
        {
            AppModel model(fixture.services());
            model.settings()->setOutputFolder(
                QUrl::fromLocalFile(QString::fromStdString(out.string())));
            model.settings()->setSourceFolder(
                QUrl::fromLocalFile(QString::fromStdString(src.string())));
            model.settings()->setSortAllFiles(false);
            model.settings()->setKeepNames(true);
        }
        {
            AppModel model(fixture.services());
            QCOMPARE(model.settings()->outputPath(), std::optional(out));
            QCOMPARE(model.settings()->sourcePath(), src);
            QVERIFY(!model.settings()->sortAllFiles());
            QVERIFY(model.settings()->keepNames());
            model.settings()->setOutputFolder(QUrl());
            QVERIFY(!QSettings("Quorrel", "Quorrel").contains("outputBookmark"));
        }
        AppModel model(fixture.services());
        QVERIFY(!model.settings()->outputPath());
    }

    void firstLaunchIsRecordedOnce() {
        AppFixture fixture;
        QVERIFY(!QSettings("Quorrel", "Quorrel").contains("reportedFirstLaunch"));
        { AppModel model(fixture.services()); }
        QCOMPARE(QSettings("Quorrel", "Quorrel").value("reportedFirstLaunch").toString(),
                 QString("true"));
    }

    void launchLogsTheInstalledModelsInOrder() {
        AppFixture fixture(
            false, {component("zeta", {"z"}), component("alpha", {"a"}), component("mid", {"m"})});
        markInstalled(*fixture.store, fixture.manifest.components[0]);
        markInstalled(*fixture.store, fixture.manifest.components[1]);
        LogTail log;
        AppModel model(fixture.services());
        QVERIFY(log.has("launch\n"));
        QVERIFY2(
            log.has("models installed: alpha, zeta · recommended quick · computeUnits cpuOnly"),
            log.text().c_str());
        QCOMPARE(model.session()->phase(), SortSession::Phase::Setup);
    }

    void nothingInstalledStaysInSetup() {
        AppFixture fixture(false);
        LogTail log;
        AppModel model(fixture.services());
        QVERIFY(log.has("models installed: none · recommended quick · computeUnits cpuOnly"));
        QCOMPARE(model.session()->phase(), SortSession::Phase::Setup);
        QVERIFY(!model.installer()->backgroundDownloading());
    }

    void theProductsServicesReadTheShippedManifest() {
        const AppServices services = AppServices::standard();
        QVERIFY(services.store);
        QVERIFY(services.store->folder("clip"));
        QVERIFY(services.store->themesURL());
        QCOMPARE(services.store->themesURL()->filename(),
                 std::filesystem::path("clip-themes.json"));
        QVERIFY(services.reporter);
    }

    void qmlSeesTheState() {
        AppFixture fixture;
        AppModel model(fixture.services());
        AppModel::setInstance(&model);
        QQmlEngine engine;
        model.installImageProvider(engine);
        QQmlComponent qml(&engine);
        qml.setData("import QtQml\nimport Quorrel.App\nQtObject { property bool dropping: "
                    "AppModel.phase === AppModel.Drop; property int files: AppModel.analyzed.count;"
                    "property bool all: AppModel.settings.sortAllFiles }",
                    QUrl());
        std::unique_ptr<QObject> object(qml.create());
        QVERIFY2(object, qPrintable(qml.errorString()));
        QVERIFY(object->property("dropping").toBool());
        QCOMPARE(object->property("files").toInt(), 0);
        model.settings()->setSortAllFiles(false);
        QCOMPARE(object->property("all").toBool(), false);
        AppModel::setInstance(nullptr);
    }
};

QUORREL_APP_TEST(StartupTest)

} // namespace quorrel::test

#include "StartupTest.moc"
