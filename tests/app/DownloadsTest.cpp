/*
 * Checks the model installer with mirror folders on disk as the download source: what it fetches,
 * reports and logs, and how the session's phase and error follow. A test prepares the fixture's
 * manifest and store first and then builds an AppModel from its services, because the constructor
 * may already prune or start a background download. A foreground download fetches the start
 * components and leads into a background one for what the quick mode still lacks. Both kinds
 * announce their end through downloadEnded, so the tests wait for that signal's count to reach a
 * number.
 */
#include "app/AppTestSupport.h"

namespace quorrel::test {
namespace {

// A manifest with every kind of component, and a mirror folder holding their files.
std::vector<ModelComponent> allKinds() {
    // The tests tell these apart by their flags: clip has none and is needed to start, extra is
    // fetched in the background, and the vision pair counts for the precise mode. whisper-small
    // has the same background flag as extra, yet the setup figure and the background download are
    // expected to leave it out.
    return {component("clip", {"weights", "config"}),
            component("extra", {"extra.bin"}, /*background*/ true),
            component("whisper-small", {"speech.bin"}, true),
            component("vision", {"vision.bin"}, false, /*preciseOnly*/ true),
            component("vision-huge", {"huge.bin"}, false, true, /*onDemand*/ true),
            component("later", {"later.bin"}, false, false, true)};
}

void fillMirror(const std::filesystem::path& mirror, const std::vector<ModelComponent>& list) {
    for (const auto& c : list)
        for (const auto& file : c.files) {
            // A mirror is flat: the file is looked up by the last segment of its URL. Without a
            // slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
            const std::string name = file.url.substr(file.url.rfind('/') + 1);
            writeFile(mirror / name, "bytes of " + name);
        }
}

std::int64_t sizeOf(const std::vector<ModelComponent>& list, const std::string& id) {
    for (const auto& c : list)
        if (c.id == id)
            return c.size();
    // An unknown id counts as 0 bytes, so a misspelt id in a test would compare against 0 instead
    // of failing here.
    return 0;
}

} // namespace

class DownloadsTest : public QObject {
    Q_OBJECT

private slots:
    void theSetupFiguresCountTheirComponents() {
        AppFixture fixture(false, allKinds());
        AppModel model(fixture.services());
        // Only extra counts here: clip belongs to startBytes and the on-demand component later
        // appears in none of the three figures.
        QCOMPARE(model.installer()->setupDownloadBytes(), sizeOf(allKinds(), "extra"));
        QCOMPARE(model.installer()->preciseDownloadBytes(),
                 sizeOf(allKinds(), "vision") + sizeOf(allKinds(), "vision-huge"));
        QCOMPARE(model.installer()->startBytes(), sizeOf(allKinds(), "clip"));
    }

    void theForegroundDownloadLeadsIntoTheBackgroundOne() {
        AppFixture fixture(false, allKinds());
        const auto mirror = fixture.folder("mirror", {});
        fillMirror(mirror, fixture.manifest.components);
        AppModel model(fixture.services());
        model.settings()->setModelMirror(QString::fromStdString(mirror.string()));
        QCOMPARE(model.session()->phase(), SortSession::Phase::Setup);
        std::vector<std::pair<qint64, qint64>> progress;
        // Connected before the download starts, so that the first report is caught as well. Done
        // and total are stored as a pair because the total changes when the background download
        // takes over.
        connect(model.installer(), &ModelInstaller::downloadDoneChanged, this, [&] {
            progress.emplace_back(model.installer()->downloadDone(),
                                  model.installer()->downloadTotal());
        });
        QSignalSpy ends(model.installer(), &ModelInstaller::downloadEnded);
        QSignalSpy background(model.installer(), &ModelInstaller::backgroundDownloadingChanged);
        std::vector<SortSession::Phase> phaseAtForegroundEnd;
        // The signal fires at the start and at the end; the check for not downloading keeps the
        // end alone.
        connect(model.installer(), &ModelInstaller::downloadingChanged, this, [&] {
            if (!model.installer()->downloading())
                phaseAtForegroundEnd.push_back(model.session()->phase());
        });
        LogTail log;
        model.installer()->downloadModels();
        // A second call while one runs must not start another download.
        model.installer()->downloadModels(); // already running
        QVERIFY(model.installer()->downloading());
        // Two ends are expected: first the foreground download's, then that of the background one
        // it led into.
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 2, 30000);
        QVERIFY(!model.installer()->downloading());
        // The downloading flag drops while the session is still in Setup; the move to Drop comes
        // after it. Code that listens for the flag must not expect the new phase yet.
        QCOMPARE(phaseAtForegroundEnd, std::vector<SortSession::Phase>{SortSession::Phase::Setup});
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        QVERIFY(model.session()->error().isEmpty());
        QVERIFY(!progress.empty());
        // The foreground download's reports end at its total, in order.
        const auto atStart = std::find_if(progress.begin(), progress.end(), [&](const auto& p) {
            return p.first == model.installer()->startBytes() &&
                   p.second == model.installer()->startBytes();
        });
        QVERIFY(atStart != progress.end());
        // Compares each report with the one before it, up to and including the final foreground
        // one. If that is the very first report, the loop has nothing to compare and ends at once.
        for (auto it = progress.begin() + 1; it <= atStart; ++it)
            QVERIFY(it->first >= (it - 1)->first);
        // The background download fetched what the quick mode still lacked.
        QCOMPARE(background.count(), 2);
        QVERIFY(!model.installer()->backgroundDownloading());
        // The counter starts afresh for the background download: at the end it holds extra's size
        // alone, without clip's bytes.
        QCOMPARE(model.installer()->downloadDone(), sizeOf(allKinds(), "extra"));
        QVERIFY(fixture.store->isInstalled("extra"));
        QVERIFY(!fixture.store->isInstalled("whisper-small"));
        QVERIFY(!fixture.store->isInstalled("vision"));
        const std::string text = log.text();
        QCOMPARE(std::count(text.begin(), text.end(), '\n') >= 4, true);
        // The few bytes of the test files show as 0 MB, since the log gives whole megabytes.
        QVERIFY2(log.has("download: start · 0 MB\n"), text.c_str());
        QVERIFY(log.has("download: done in 0 s\n"));
        QVERIFY(log.has("download: background start · quick\n"));
        QVERIFY(log.has("download: background done in 0 s\n"));
    }

    void aFailedDownloadStaysInSetupWithItsSentence() {
        AppFixture fixture(false, {component("clip", {"weights"})});
        // Just under three million, to show that the log rounds down: 2,999,999 bytes must appear
        // as 2 MB, where rounding to the nearest would give 3.
        fixture.manifest.components[0].files[0].size = 2'999'999;
        // The fixture's store was made before the size was changed, so a new one is built from the
        // edited manifest. It keeps the old store's downloads object and has to be in place before
        // services() is called.
        fixture.store = std::make_shared<ModelStore>(fixture.manifest, fixture.home / "models",
                                                     fixture.store->downloads());
        const auto mirror = fixture.folder("empty mirror", {});
        AppModel model(fixture.services());
        model.settings()->setModelMirror(QString::fromStdString(mirror.string()));
        QSignalSpy ends(model.installer(), &ModelInstaller::downloadEnded);
        LogTail log;
        model.installer()->downloadModels();
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Setup);
        QVERIFY(!model.installer()->downloading());
        QVERIFY(!model.session()->error().isEmpty());
        QVERIFY(log.has("download: start · 2 MB\n"));
        QVERIFY2(log.has("download: failed after 0 s · FileSystemError"), log.text().c_str());
        // The log keeps the cause's code: the mirror has no such file.
        QVERIFY2(log.has("FileSystemError errno 2\n"), log.text().c_str());
        // A new attempt clears the sentence first.
        model.installer()->downloadModels();
        // Checked right after the call returns, before the event loop runs again, so the sentence
        // has to be cleared within downloadModels itself and not when the attempt ends.
        QVERIFY(model.session()->error().isEmpty());
        // The count carries on from the first attempt, so the second end makes it 2. Waiting for
        // it also keeps the model from being destroyed in the middle of the download.
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 2, 30000);
    }

    // A corrupted file is named by its component, not by its path inside the model folder.
    void aCorruptDownloadNamesItsComponent() {
        AppFixture fixture(false, {component("clip", {"weights"})});
        // The error sentence takes this title, so it is set before the store is rebuilt from the
        // manifest.
        fixture.manifest.components[0].title = "CLIP image and text encoders";
        fixture.store = std::make_shared<ModelStore>(fixture.manifest, fixture.home / "models",
                                                     fixture.store->downloads());
        const auto mirror = fixture.folder("mirror", {});
        // As long as the "bytes of weights" that fillMirror would write, differing only in the
        // case of two letters. A comparison of sizes can't notice it; the content has to be
        // checked.
        writeFile(mirror / "weights", "bytes of weighTS");
        AppModel model(fixture.services());
        model.settings()->setModelMirror(QString::fromStdString(mirror.string()));
        QSignalSpy ends(model.installer(), &ModelInstaller::downloadEnded);
        model.installer()->downloadModels();
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QCOMPARE(model.session()->error(),
                 QString("The download of CLIP image and text encoders was "
                         "corrupted. Please try again."));
    }

    // With the start components and extra present, the quick mode lacks nothing, even though the
    // precise, on-demand and speech components are still missing. The model then goes straight to
    // Drop, starts no download and only clears out old folders.
    void nothingMissingOnlyPrunes() {
        AppFixture fixture(true, allKinds());
        markInstalled(*fixture.store, fixture.manifest.components[1]);
        // No component in the manifest is called retired, so this folder counts as left over even
        // though it holds a marker file like that of a verified component.
        writeFile(fixture.store->root() / "retired" / ".quorrel-verified-retired", "x");
        LogTail log;
        AppModel model(fixture.services());
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        QVERIFY(!model.installer()->backgroundDownloading());
        // The folder's removal is waited for, not expected to be complete when the constructor
        // returns.
        QTRY_VERIFY_WITH_TIMEOUT(!std::filesystem::exists(fixture.store->root() / "retired"),
                                 30000);
        QVERIFY(!log.has("download:"));
    }

    void aFailedBackgroundDownloadIsOnlyLogged() {
        AppFixture fixture(true, allKinds());
        const auto mirror = fixture.folder("empty mirror", {});
        // Written straight into the settings because the background download begins while AppModel
        // is being constructed; setModelMirror on the finished model would come too late.
        QSettings("Quorrel", "Quorrel")
            .setValue("modelMirror", QString::fromStdString(mirror.string()));
        LogTail log;
        AppModel model(fixture.services());
        // The spy can only be attached once the model exists, so this relies on the end arriving
        // later through the event loop and not during construction.
        QSignalSpy ends(model.installer(), &ModelInstaller::downloadEnded);
        QVERIFY(model.installer()->backgroundDownloading());
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QVERIFY(!model.installer()->backgroundDownloading());
        // Unlike a failed foreground download, this one leaves no sentence in the session and does
        // not take the user out of Drop; the log is the only trace checked.
        QVERIFY(model.session()->error().isEmpty());
        QVERIFY(log.has("download: background start · quick\n"));
        QVERIFY(log.has("download: background failed after 0 s · "));
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
    }

    // Offline: after a failed download the user points at a folder of the model files; it
    // becomes the mirror and the download runs again from there. A cancelled choice changes
    // nothing.
    void aFailedDownloadCanInstallFromAFolder() {
        AppFixture fixture(false, allKinds());
        const auto empty = fixture.folder("empty", {});
        const auto mirror = fixture.folder("usb", {});
        fillMirror(mirror, fixture.manifest.components);
        AppModel model(fixture.services());
        model.settings()->setModelMirror(QString::fromStdString(empty.string()));
        QSignalSpy ends(model.installer(), &ModelInstaller::downloadEnded);
        model.installer()->downloadModels();
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QVERIFY(!model.session()->error().isEmpty());

        // The fixture's chosenFolder has not been set yet, which acts as a cancelled dialog.
        model.installer()->installFromFolder(); // cancelled
        QVERIFY(!model.installer()->downloading());
        QCOMPARE(model.settings()->modelMirror(), QString::fromStdString(empty.string()));

        fixture.fakes.chosenFolder = QUrl::fromLocalFile(QString::fromStdString(mirror.string()));
        model.installer()->installFromFolder();
        QVERIFY(model.installer()->downloading());
        QCOMPARE(model.settings()->modelMirror(), QString::fromStdString(mirror.string()));
        // At least 2 and not exactly 2: success here leads into the background download, whose own
        // end may already have been counted by the time the condition is polled.
        QTRY_VERIFY_WITH_TIMEOUT(ends.count() >= 2, 30000);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        QVERIFY(model.session()->error().isEmpty());
        QVERIFY(fixture.store->allVerified(fixture.manifest.startComponents()));

        fixture.fakes.chosenFolder = QUrl::fromLocalFile(QString::fromStdString(empty.string()));
        model.installer()->chooseModelMirrorFolder();
        QCOMPARE(model.settings()->modelMirror(), QString::fromStdString(empty.string()));
    }

    // The environment variable takes precedence over the stored setting and is looked up when the
    // mirror is asked for: it is set here after the model was built and had already answered with
    // the setting.
    void theEnvironmentsMirrorWins() {
        AppFixture fixture;
        AppModel model(fixture.services());
        model.settings()->setModelMirror("/from/setting");
        QCOMPARE(model.settings()->modelMirror(), QString("/from/setting"));
        qputenv("QUORREL_MODEL_MIRROR", "/from/environment");
        QCOMPARE(model.settings()->modelMirror(), QString("/from/environment"));
        // The variable belongs to the whole process and would override the mirror in any test that
        // runs after this one.
        qunsetenv("QUORREL_MODEL_MIRROR");
        model.settings()->setModelMirror("");
        QVERIFY(model.settings()->modelMirror().isEmpty());
    }
};

QUORREL_APP_TEST(DownloadsTest)

} // namespace quorrel::test

#include "DownloadsTest.moc"
