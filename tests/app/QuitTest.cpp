#include "app/AppTestSupport.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorrel::test {

// Quitting while work runs: the state goes at once (its destructor is the quit), its work
// stops with it instead of running on unseen, and nothing of it outlives the state.
class QuitTest : public QObject {
    Q_OBJECT

private slots:
    void aQuitDuringASortStopsTheSort() {
        AppFixture fixture;
        std::vector<std::string> names;
        for (int i = 0; i < 64; ++i)
            names.push_back("photo" + std::to_string(i) + ".jpg");
        const auto folder = fixture.folder("shoot", names);
        auto gate = std::make_shared<Gate>();
        auto analysed = std::make_shared<std::atomic<int>>(0);
        auto services = fixture.services();
        services.basicEngine = [gate, analysed] {
            auto engine = SortEngine::basic();
            engine->setAnalyzer([gate, analysed](const SortEngine&, const MediaItem& item,
                                                 const SortOptions&, Pass1Watch&) {
                gate->wait();
                ++*analysed;
                return SortEngine::Analysis{
                    SortEngine::Pending{SortEngine::fallback(item), std::nullopt}, nullptr};
            });
            return engine;
        };
        auto model = std::make_unique<AppModel>(std::move(services));
        model->session()->start(
            QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
        QTRY_VERIFY_WITH_TIMEOUT(gate->waiting() > 0, 30000);

        // The files held at the gate go on once the quit has begun.
        std::jthread opener([gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate->open();
        });
        model.reset();
        opener.join();
        const int atQuit = analysed->load();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QCOMPARE(analysed->load(), atQuit);
        QVERIFY2(atQuit < 64, qPrintable(QString::number(atQuit)));
        QCoreApplication::processEvents();
    }

    void aQuitDuringADownloadStopsTheDownload() {
        // Every attempt fails at once (nothing listens there); the pause before the next one
        // lasts until the download is asked to stop.
        AppFixture fixture(
            false, {component("clip", {"weights"}, false, false, false, "http://127.0.0.1:9/")});
        auto waits = std::make_shared<std::atomic<int>>(0);
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        DownloadSettings downloads;
        downloads.allowLoopbackHttp = true;
        downloads.wait = [waits, stopped](std::chrono::nanoseconds, std::stop_token stop) {
            ++*waits;
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            *stopped = true;
            throw Cancelled();
        };
        fixture.store =
            std::make_shared<ModelStore>(fixture.manifest, fixture.home / "models", downloads);
        auto model = std::make_unique<AppModel>(fixture.services());
        QSignalSpy ends(model->installer(), &ModelInstaller::downloadEnded);
        model->installer()->downloadModels();
        QTRY_VERIFY_WITH_TIMEOUT(waits->load() > 0, 30000);
        QElapsedTimer quit;
        quit.start();
        model.reset();
        QVERIFY(stopped->load());
        QVERIFY(quit.elapsed() < 10000);
        QCoreApplication::processEvents();
        QCOMPARE(ends.count(), 0);
    }
};

QUORREL_APP_TEST(QuitTest)

} // namespace quorrel::test

#include "QuitTest.moc"
