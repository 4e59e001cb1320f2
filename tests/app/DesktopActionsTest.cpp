/*
 * Drives the folder choosers and the diagnostics actions through replaced services: the chooser
 * hook records each request and returns a canned answer, and the alert hook collects messages. The
 * single test runs the actions in one sequence against one model, so the recorded requests are
 * checked by their position in that order. Results are read back from the model's settings, the
 * clipboard and the fixture's list of revealed paths.
 */
#include "app/AppTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorrel::test {
namespace {

QUrl urlOf(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

class DesktopActionsTest : public QObject {
    Q_OBJECT

private slots:
    void choosersAndDiagnostics() {
        AppFixture fixture;
        const auto chosen = fixture.folder("chosen", {});
        std::vector<AppServices::FolderRequest> requests;
        // Empty stands for a cancelled dialog. The hook captures this by reference, so assigning
        // it later changes what the next chooser call returns.
        std::optional<QUrl> answer;
        QStringList alerts;
        auto services = fixture.services();
        services.chooseFolder = [&](const AppServices::FolderRequest& request) {
            requests.push_back(request);
            return answer;
        };
        services.showAlert = [&](const QString& message, const QString&) {
            alerts.append(message);
        };
        // The services are moved into the model, so the hooks have to be replaced before this
        // point.
        StateParts model(std::move(services));

        model.desktop()->chooseOutputFolder(); // cancelled
        QVERIFY(!model.settings()->outputPath());
        answer = urlOf(chosen);
        model.desktop()->chooseOutputFolder();
        QCOMPARE(model.settings()->outputPath(), std::optional(chosen));
        model.desktop()->chooseSourceFolder();
        QCOMPARE(model.settings()->sourcePath(), chosen);
        // The cancelled call is recorded too: index 0 is the cancelled output choice, 1 the
        // accepted one and 2 the source choice.
        QCOMPARE(requests.size(), std::size_t(3));
        QCOMPARE(requests[0].startIn, urlOf(fixture.home / "Quorrel"));
        QCOMPARE(requests[0].prompt, QString("Save here"));
        QCOMPARE(requests[0].message, QString("Choose where Quorrel puts the sorted folders"));
        QVERIFY(requests[0].canCreateFolders);
        QCOMPARE(requests[2].prompt, QString("Choose"));
        QCOMPARE(requests[2].message, QString("Choose the folder Quorrel should sort"));
        QVERIFY(!requests[2].canCreateFolders);
        // The fixture's home is shortened to a tilde, so home/chosen shows as ~/chosen.
        QCOMPARE(model.desktop()->displayPath(urlOf(chosen)), QString("~/chosen"));

        model.desktop()->copyDiagnostics();
        QCOMPARE(alerts, QStringList{"Diagnostics copied"});
        QVERIFY(QGuiApplication::clipboard()->text().startsWith("Quorrel diagnostics"));
        model.desktop()->showDiagnosticsInFinder();
        QCOMPARE(fixture.fakes.revealed, std::vector<std::filesystem::path>{Diag::url()});
    }
};

QUORREL_APP_TEST(DesktopActionsTest)

} // namespace quorrel::test

#include "DesktopActionsTest.moc"
