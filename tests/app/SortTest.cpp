/*
 * Runs whole sorts over small folders and checks the session's phase, counts, error texts and log
 * lines. Sorting happens on worker threads, so a test starts a sort and then waits for
 * sortTaskEnded while the event loop turns; refusals are there as soon as start returns. Where
 * timing matters, a Gate holds the analysis or a HeldLoad holds the engine load, so that the test
 * decides what happens first. The spy and the log tail have to exist before start, or they would
 * miss what it sends.
 */
#include "app/AppTestSupport.h"

#include <future>

#include <sys/stat.h>
#include <unistd.h>

namespace quorrel::test {
namespace {

QList<QUrl> urls(const std::vector<std::filesystem::path>& paths) {
    QList<QUrl> list;
    for (const auto& path : paths)
        list.append(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    return list;
}

// An engine load the test finishes: it blocks its worker until `release` or `fail`.
struct HeldLoad {
    // Both members are shared pointers because the loader can be copied into the services and run
    // on a worker while the test still uses this object.
    std::shared_ptr<std::promise<std::shared_ptr<SortEngine>>> promise =
        std::make_shared<std::promise<std::shared_ptr<SortEngine>>>();
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    // May be called once per HeldLoad, since a promise gives out its future a single time and
    // throws on a second request. The shared future inside can be read by any number of loads.
    std::function<std::shared_ptr<SortEngine>(const ModelStore&)> loader() {
        auto future = std::make_shared<std::shared_future<std::shared_ptr<SortEngine>>>(
            promise->get_future().share());
        return [future, calls = calls](const ModelStore&) {
            // Counted before the wait, so a load that is still held is included.
            ++*calls;
            // Blocks until the promise is fulfilled, and rethrows if it was given an exception
            // instead.
            return future->get();
        };
    }
};

} // namespace

class SortTest : public QObject {
    Q_OBJECT

private slots:
    // A start during setup is ignored, even with a good folder, and so is a start with no sources.
    // Neither moves the phase.
    void refusedStartsChangeNothing() {
        AppFixture fixture(false);
        const auto photos = fixture.folder("photos", {"a.jpg"});
        StateParts model(fixture.services(), SortSession::Phase::Setup);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Setup);
        model.session()->start(urls({photos}));
        QCOMPARE(model.session()->phase(), SortSession::Phase::Setup);
        QCOMPARE(model.session()->fileCount(), 0);

        AppFixture ready;
        StateParts dropped(ready.services());
        dropped.session()->start(QList<QUrl>());
        QCOMPARE(dropped.session()->phase(), SortSession::Phase::Drop);
    }

    // The advice to turn on "Sort all files" is given when that setting is off and would have
    // found something.
    void emptyFoldersGiveTheirSentences_data() {
        QTest::addColumn<bool>("allFiles");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");
        QTest::newRow("documents only") << false << QStringList{"notes.txt", "plan.pdf"}
                                        << "No photos, videos or audio there. Turn on \"Sort all "
                                           "files\" to sort documents too.";
        QTest::newRow("empty folder")
            << true << QStringList{} << "There is nothing to sort in that folder.";
        // Turning "Sort all files" on would find nothing either: no advice to do so.
        QTest::newRow("nothing with all files either")
            << false << QStringList{"film.part", "setup.crdownload"}
            << "There is nothing to sort in that folder.";
    }

    void emptyFoldersGiveTheirSentences() {
        QFETCH(bool, allFiles);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        AppFixture fixture;
        std::vector<std::string> names;
        for (const auto& file : files)
            names.push_back(file.toStdString());
        const auto folder = fixture.folder("docs", names);
        StateParts model(fixture.services());
        model.settings()->setSortAllFiles(allFiles);
        model.session()->start(urls({folder}));
        // Checked without waiting: the event loop has not run since start, so the refusal must be
        // complete when start returns.
        QCOMPARE(model.session()->error(), error);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        QVERIFY(model.session()->sources().empty());
    }

    // A source that cannot be sorted is refused by name before the sort: no output folder, no
    // past sort, the window stays where it was.
    void unusableSourcesAreRefusedByName_data() {
        // Each source is taken relative to the fixture's home, which the messages shorten to "~".
        // A text that looks like an option is treated as a file name like any other.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("error");
        QTest::newRow("mistyped folder") << "Downlods"
                                         << "There is no folder or file named “~/Downlods”.";
        QTest::newRow("an option taken for a folder")
            << "--help"
            << "There is no folder or file named “~/--help”.";
        QTest::newRow("a file in a missing folder")
            << "gone/a.jpg"
            << "There is no folder or file named “~/gone/a.jpg”.";
        QTest::newRow("a named pipe") << "pipe"
                                      << "“~/pipe” is neither a folder nor a file.";
        QTest::newRow("an unreadable folder") << "locked"
                                              << "Quorrel isn't allowed to read “~/locked”.";
    }

    void unusableSourcesAreRefusedByName() {
        QFETCH(QString, source);
        QFETCH(QString, error);
        AppFixture fixture;
        const auto photos = fixture.folder("photos", {"a.jpg"});
        QVERIFY(::mkfifo((fixture.home / "pipe").c_str(), 0600) == 0);
        const auto locked = fixture.folder("locked", {"b.jpg"});
        // With all permissions taken away, an ordinary user cannot list the folder.
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        // Some users, such as root, can read it regardless, and then the error cannot occur. The
        // permissions are given back before the skip, because QSKIP leaves the function at once.
        if (source == "locked" && ::access(locked.c_str(), R_OK) == 0) {
            std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
            QSKIP("this user reads every folder");
        }
        StateParts model(fixture.services());
        // A good folder goes along with the bad source: one unusable source refuses the whole
        // start.
        model.session()->start(urls({fixture.home / source.toStdString(), photos}));
        // Restored before the first comparison, because a failing QCOMPARE returns at once and
        // would leave a folder that cannot be emptied.
        std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
        QCOMPARE(model.session()->error(), error);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        QVERIFY(model.session()->sources().empty());
        QVERIFY(!std::filesystem::exists(fixture.home / "Quorrel"));
        QVERIFY(model.history()->recorded().empty());
    }

    // Covers a chosen folder that is absent at the start and one that vanishes during the sort. In
    // both cases the sort ends with the same error, and neither the chosen folder nor the default
    // one is created.
    void aMissingOutputFolderIsNeverMadeAnew() {
        AppFixture fixture;
        const auto photos = fixture.folder("photos", {"a.jpg"});
        // This path is only put together here; nothing on disk exists under "media" yet.
        const auto disk = fixture.home / "media" / "Backup";
        StateParts model(fixture.services());
        model.settings()->setOutputFolder(
            QUrl::fromLocalFile(QString::fromStdString((disk / "Sorted").string())));
        model.session()->start(urls({photos}));
        QCOMPARE(model.session()->error(),
                 QString("The folder for sorted folders, “~/media/Backup/Sorted”, "
                         "isn't there: connect its disk, choose another folder, "
                         "or use the default."));
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        // The parent folder is checked as well, since creating the output path would have made it.
        QVERIFY(!std::filesystem::exists(fixture.home / "media"));
        QVERIFY(!std::filesystem::exists(fixture.home / "Quorrel"));

        // The folder goes away while the sort runs: the files are not placed anywhere else.
        std::filesystem::create_directories(disk / "Sorted");
        auto gate = std::make_shared<Gate>();
        auto services = fixture.services();
        services.basicEngine = [gate] {
            return namingEngine(gate);
        };
        StateParts held(std::move(services));
        // This second model was never given the folder, so it must have come from what the first
        // one stored.
        QCOMPARE(held.settings()->outputPath(), std::optional(disk / "Sorted"));
        QSignalSpy ends(held.session(), &SortSession::sortTaskEnded);
        held.session()->start(urls({photos}));
        // A file waiting at the gate shows that the sort got past its check at the start, so the
        // folder now goes away in the middle of the work.
        QTRY_VERIFY_WITH_TIMEOUT(gate->waiting() > 0, 30000);
        std::filesystem::remove_all(disk);
        gate->open();
        // This time the error comes from the worker, so the test has to wait for the end of the
        // sort before reading it.
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QCOMPARE(held.session()->error(),
                 QString("The folder for sorted folders, “~/media/Backup/Sorted”, "
                         "isn't there: connect its disk, choose another folder, or "
                         "use the default."));
        QCOMPARE(held.session()->phase(), SortSession::Phase::Drop);
        QVERIFY(!std::filesystem::exists(disk));
        QVERIFY(!std::filesystem::exists(fixture.home / "Quorrel"));
    }

    // Files over the per-sort limit are not sorted, and the state and the log say how many.
    void filesOverTheLimitAreCounted() {
        AppFixture fixture;
        std::vector<std::string> names;
        // Two more than the limit of 3000 gives 3002 files: 3000 are sorted and 2 are counted as
        // left out.
        for (int i = 0; i < SortSession::sortLimit + 2; ++i)
            names.push_back("n" + std::to_string(i) + ".txt");
        const auto folder = fixture.folder("many", names);
        StateParts model(fixture.services());
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        LogTail log;
        model.session()->start(urls({folder}));
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 60000);
        QCOMPARE(model.session()->fileCount(), 3000);
        QCOMPARE(model.session()->overLimit(), 2);
        QVERIFY2(log.has("scan: 3000 files in 0.0 s · 2 over the limit of 3000 left out"),
                 log.text().c_str());
        // A new shoot clears the count, so that it does not carry over to the next sort.
        model.session()->newShoot();
        QCOMPARE(model.session()->overLimit(), 0);
    }

    // Names are split at commas and trimmed, and parts that are blank after trimming are dropped,
    // including those from doubled or trailing commas. An empty text gives an empty list, not a
    // list with one empty name.
    void folderNamesAreSplitAndTrimmed() {
        QCOMPARE(SortSession::folderNames(" Trips , Work,  , Family ,,"),
                 (std::vector<std::string>{"Trips", "Work", "Family"}));
        QCOMPARE(SortSession::folderNames(""), std::vector<std::string>{});
    }

    void aSortRunsToDoneAndReportsItsFiles() {
        AppFixture fixture;
        const auto folder = fixture.folder("mix", {"a.jpg", "b.mp3", "c.txt"});
        auto store = fixture.store;
        auto services = fixture.services();
        // This loader succeeds at once, so the sort runs with a loaded engine and has no slow
        // note.
        services.loadEngine = [](const ModelStore&) {
            return namingEngine();
        };
        StateParts model(std::move(services));
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        LogTail log;
        model.session()->start(urls({folder}));
        // The phase and the file count are read before the event loop turns, so start itself has
        // to set them.
        QCOMPARE(model.session()->phase(), SortSession::Phase::Sorting);
        QCOMPARE(model.session()->fileCount(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
        QVERIFY(model.session()->pass1Done());
        QCOMPARE(model.session()->items()->count(), 3);
        QCOMPARE(model.session()->analyzed()->count(), 3);
        QVERIFY(model.session()->run());
        QCOMPARE(model.session()->run()->files.size(), std::size_t(3));
        // The loaded engine stays with the session after the sort, and the time of the preparation
        // is cleared.
        QVERIFY(model.session()->engine());
        QVERIFY(!model.session()->preparingSince().isValid());
        QVERIFY(model.session()->slowNote().isEmpty());
        QVERIFY2(log.has("sort: 3 files · all files true · rename true · quick · 0 own folders · "
                         "animation default"),
                 log.text().c_str());
        QVERIFY(log.has("scan: 3 files in 0.0 s"));
        QVERIFY(log.has("models: ready in 0.0 s after the scan"));
    }

    // The load outlasts the wait, so the first sort goes on with the built-in classifier. The
    // engine that arrives later is kept for the second sort, which neither loads again nor waits.
    void aLateEngineServesTheNextSort() {
        AppFixture fixture;
        const auto folder = fixture.folder("mix", {"a.jpg", "b.txt"});
        HeldLoad load;
        auto services = fixture.services();
        services.loadEngine = load.loader();
        StateParts model(std::move(services));
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        LogTail log;
        model.session()->start(urls({folder}));
        // The wait begins after the scan: the timer is armed then.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.fakes.timers.size(), std::size_t(1), 30000);
        QVERIFY(model.session()->preparingSince().isValid());
        // The clock is moved before the timer is fired by hand, because the log line states the
        // time waited.
        fixture.fakes.clock += 60;
        fixture.fakes.timers[0]();
        QCOMPARE(model.session()->slowNote(), QString("basic sort: the AI is still loading"));
        QVERIFY(!model.session()->preparingSince().isValid());
        QVERIFY(log.has("watchdog: models not ready after 60 s · this sort uses the built-in "
                        "classifier only"));
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
        // The built-in engine of this sort is not handed out as the session's engine, which stays
        // null until the load succeeds.
        QVERIFY(!model.session()->engine());

        // Together with the 60 s before, the load took 70.5 s, which the log gives as 70.
        fixture.fakes.clock += 10.5;
        // Frees the loader that has been blocked on its worker since the first start.
        load.promise->set_value(namingEngine());
        QTRY_VERIFY_WITH_TIMEOUT(model.session()->engine() != nullptr, 30000);
        QVERIFY2(log.has("models: ready after 70 s · the next sort uses them"), log.text().c_str());

        model.session()->start(urls({folder}));
        QVERIFY(!model.session()->preparingSince().isValid());
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 2, 30000);
        // One load and one timer in total: the second sort started neither.
        QCOMPARE(load.calls->load(), 1);
        QCOMPARE(fixture.fakes.timers.size(), std::size_t(1));
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
        QVERIFY(model.session()->slowNote().isEmpty());
    }

    // The fixture's plain services have an engine load that fails. That is not an error for the
    // user: the sort still reaches Done, and a note says why it was basic.
    void aFailedLoadSortsOnTheBasicEngine() {
        AppFixture fixture;
        const auto folder = fixture.folder("mix", {"a.jpg"});
        StateParts model(fixture.services());
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        LogTail log;
        model.session()->start(urls({folder}));
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QCOMPARE(model.session()->slowNote(), QString("basic sort: the AI couldn't load"));
        QVERIFY2(log.has("models: load failed · Error quorrel 0 · this sort uses the built-in "
                         "classifier only"),
                 log.text().c_str());
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
        // A failed load leaves no engine behind.
        QVERIFY(!model.session()->engine());
    }

    // Stop, and New Shoot while the sort runs, end it the same way: back to drop, no output
    // folder, and nothing the stopped sort still sends reaches the state.
    void stoppingBeforeOrganizedReturnsToDrop_data() {
        QTest::addColumn<bool>("byNewShoot");
        QTest::newRow("stop") << false;
        QTest::newRow("new shoot") << true;
    }

    void stoppingBeforeOrganizedReturnsToDrop() {
        QFETCH(bool, byNewShoot);
        AppFixture fixture;
        const auto folder = fixture.folder("mix", {"a.jpg", "b.jpg", "c.jpg"});
        auto gate = std::make_shared<Gate>();
        auto services = fixture.services();
        services.basicEngine = [gate] {
            return namingEngine(gate);
        };
        StateParts model(std::move(services));
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        QSignalSpy phases(model.session(), &SortSession::phaseChanged);
        LogTail log;
        model.session()->start(urls({folder}));
        // Waits until a file is held in the analysis, so that the stop meets a sort that is truly
        // at work.
        QTRY_VERIFY_WITH_TIMEOUT(gate->waiting() > 0, 30000);
        if (byNewShoot)
            model.session()->newShoot();
        else
            model.session()->stopSort();
        // The gate is opened after the stop. Were it left shut, the worker would stay blocked and
        // sortTaskEnded would not come.
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        // Delivers whatever the stopped sort may still have queued, so that the checks below would
        // see it.
        QCoreApplication::processEvents();
        QVERIFY(log.has("sort: stopped"));
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        QCOMPARE(phases.count(), 2); // sorting, then drop
        QCOMPARE(model.session()->items()->count(), 0);
        QCOMPARE(model.session()->analyzed()->count(), 0);
        QCOMPARE(model.session()->fileCount(), 0);
        QVERIFY(!model.session()->run());
        QVERIFY(!std::filesystem::exists(fixture.home / "Quorrel"));
    }

    // Once the sort is done there is nothing left to stop, so stopSort keeps the phase and the
    // files.
    void stoppingAfterOrganizedKeepsTheResults() {
        AppFixture fixture;
        const auto folder = fixture.folder("mix", {"a.jpg"});
        StateParts model(fixture.services());
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        model.session()->start(urls({folder}));
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        model.session()->stopSort();
        QCoreApplication::processEvents();
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
        QCOMPARE(model.session()->analyzed()->count(), 1);
    }

    // Two sorts overlap: the first is held at the gate and undone, and the second runs to its end
    // meanwhile. When the first is let go, its late results and its end must not touch the state
    // of the second.
    void aSupersededSortChangesNothingOfTheNewOne() {
        AppFixture fixture;
        const auto first = fixture.folder("first", {"a.jpg", "b.jpg"});
        const auto second = fixture.folder("second", {"c.jpg"});
        auto gate = std::make_shared<Gate>();
        auto engines = std::make_shared<int>(0);
        auto services = fixture.services();
        services.basicEngine = [gate, engines] {
            // The first sort's engine waits at the gate and later ones do not, so the second sort
            // can finish while the first is held.
            return ++*engines == 1 ? namingEngine(gate) : namingEngine();
        };
        StateParts model(std::move(services));
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        model.session()->start(urls({first}));
        QTRY_VERIFY_WITH_TIMEOUT(gate->waiting() > 0, 30000);
        // Undo of the running sort: it is stopped and the window is ready at once.
        model.history()->undoCurrent();
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        model.session()->start(urls({second}));
        // This first end belongs to the second sort, as the old one is still waiting at the gate.
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
        // The old sort now answers its files and notices the stop.
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 2, 30000);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
        // The old sort had two files and the new one has one, so a count of 1 shows that nothing
        // was mixed in or replaced.
        QCOMPARE(model.session()->fileCount(), 1);
        QCOMPARE(model.session()->items()->count(), 1);
        QCOMPARE(model.session()->analyzed()->count(), 1);
        QCOMPARE(model.session()->sources(), std::vector<std::filesystem::path>{second});
        QVERIFY(model.session()->run());
    }

    void aChosenOutputFolderHoldsTheSort() {
        AppFixture fixture;
        const auto folder = fixture.folder("mix", {"a.jpg"});
        const auto out = fixture.folder("out", {});
        StateParts model(fixture.services());
        model.settings()->setOutputFolder(
            QUrl::fromLocalFile(QString::fromStdString(out.string())));
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        model.session()->start(urls({folder}));
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        QVERIFY(model.session()->run());
        // The sort makes its own folder inside the chosen one and does not place files directly in
        // it, hence the comparison with the parent.
        QCOMPARE(model.session()->run()->output.parent_path(), out);
    }
};

QUORREL_APP_TEST(SortTest)

} // namespace quorrel::test

#include "SortTest.moc"
