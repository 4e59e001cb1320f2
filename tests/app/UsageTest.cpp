#include "app/AppTestSupport.h"
#include "app/PostServer.h"
#include "app/UsageReporter.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorrel::test {
namespace {

QJsonObject json(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

UsageReporter::Settings settingsFor(const QString& base, const std::filesystem::path& idFile) {
    UsageReporter::Settings settings;
    settings.baseURL = base.toStdString();
    settings.appVersion = "0.1.0";
    settings.machineIdFile = idFile;
    settings.fallbackId = [] {
        return std::string("random-kept-id");
    };
    settings.allowLoopbackHttp = true;
    return settings;
}

} // namespace

class UsageTest : public QObject {
    Q_OBJECT

private slots:
    void theIdentifierIsASaltedHashOfTheMachine() {
        QTemporaryDir dir;
        const std::filesystem::path idFile = dir.path().toStdString() + "/machine-id";
        writeFile(idFile, "4a6f1c0e9d2b4f00a1b2c3d4e5f60718\n");
        UsageReporter reporter(settingsFor("", idFile));
        const std::string id = reporter.machineID();
        QCOMPARE(id, Sha256::hexOf(std::string(UsageReporter::idPrefix) +
                                   "4a6f1c0e9d2b4f00a1b2c3d4e5f60718"));
        QCOMPARE(reporter.machineID(), id);
        QVERIFY(id.find("4a6f1c0e") == std::string::npos);
        QCOMPARE(std::strlen(UsageReporter::idPrefix), std::size_t(8));

        UsageReporter without(settingsFor("", idFile.string() + ".missing"));
        QCOMPARE(without.machineID(),
                 Sha256::hexOf(std::string(UsageReporter::idPrefix) + "random-kept-id"));
    }

    void bodiesArePostedToTheService() {
        PostServer server;
        QTemporaryDir dir;
        UsageReporter reporter(settingsFor(server.base(), dir.path().toStdString() + "/none"));
        reporter.report("first_launch");
        reporter.report("sorted", 3, 0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(server.posts().size(), 2, 30000);
        QCOMPARE(server.posts()[0].requestLine, QByteArray("POST /base/api/event HTTP/1.1"));
        QCOMPARE(server.posts()[0].contentType, QByteArray("application/json"));
        const QJsonObject first = json(server.posts()[0].body);
        QCOMPARE(first.keys(), (QStringList{"app_version", "event", "hwid"}));
        QCOMPARE(first["event"].toString(), QString("first_launch"));
        QCOMPARE(first["hwid"].toString().size(), 64);
        const QJsonObject sorted = json(server.posts()[1].body);
        QCOMPARE(sorted.keys(),
                 (QStringList{"app_version", "event", "files", "hwid", "photos", "videos"}));
        QCOMPARE(sorted["files"].toInt(), 3);
        QCOMPARE(sorted["photos"].toInt(), 0);
        QCOMPARE(sorted["videos"].toInt(), 1);
    }

    void withoutABaseAddressNothingIsPosted() {
        QTemporaryDir dir;
        UsageReporter reporter(settingsFor("", dir.path().toStdString() + "/none"));
        QVERIFY(reporter.address("api/event").empty());
        reporter.report("first_launch");
        reporter.waitForIdle();
        QVERIFY(
            json(QByteArray::fromStdString(reporter.body("sorted", 0, 0, 0))).contains("files"));
        // An unreachable service is silent too; the reporter ends without waiting for it.
        UsageReporter nowhere(settingsFor("https://127.0.0.1:9", dir.path().toStdString() + "/x"));
        nowhere.report("sorted", 1, 1, 0);
    }

    void firstLaunchOnceAndEverySortIsReported() {
        PostServer server;
        AppFixture fixture;
        const auto folder = fixture.folder("pile", {"a.jpg", "b.mov", "c.txt"});
        auto reporter = std::make_shared<UsageReporter>(
            settingsFor(server.base(), fixture.home / "no-machine-id"));
        auto services = fixture.services();
        services.reporter = reporter;
        {
            AppModel model(services);
            QTRY_COMPARE_WITH_TIMEOUT(server.posts().size(), 1, 30000);
            QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
            model.session()->start(
                QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
            QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.posts().size(), 2, 30000);
        QCOMPARE(json(server.posts()[0].body)["event"].toString(), QString("first_launch"));
        const QJsonObject sorted = json(server.posts()[1].body);
        QCOMPARE(sorted["event"].toString(), QString("sorted"));
        QCOMPARE(sorted["files"].toInt(), 3);
        QCOMPARE(sorted["photos"].toInt(), 1);
        QCOMPARE(sorted["videos"].toInt(), 1);

        // The next launch sends no first-launch event.
        { AppModel again(services); }
        reporter->waitForIdle();
        QCoreApplication::processEvents();
        QCOMPARE(server.posts().size(), 2);
    }
};

QUORREL_APP_TEST(UsageTest)

} // namespace quorrel::test

#include "UsageTest.moc"
