/*
 * Feeds sort events to the session and checks the state it builds from them: file lists, folder
 * keys, thumbnails, counts, phase and naming progress. Events are mostly handed to handle()
 * directly, in the order a sort sends them: Scanned, Analyzed, Organized, then Naming and Refined,
 * and Finished last. One test runs a real sort instead, to see that events sent from the engine's
 * threads are applied in that same order. Files are matched by id across events, so a later
 * version of a file replaces what an earlier event said about it.
 */
#include "app/AppTestSupport.h"

namespace quorrel::test {
namespace {

SortedFile fileOf(std::int64_t id, MediaKind kind, Category category) {
    return SortedFile(id, "/pile/file" + std::to_string(id), 0, kind, Date{}, std::move(category),
                      {});
}

// Without a thumbnail the pointer is null, and the session then stores none for that id.
SortEvent analyzed(std::int64_t id, Category category,
                   std::shared_ptr<const RgbaImage> thumb = {}) {
    return {
        SortEvent::Analyzed{fileOf(id, MediaKind::photo, std::move(category)), std::move(thumb)}};
}

QStringList keys(std::initializer_list<Category> categories) {
    QStringList list;
    for (const auto& c : categories)
        list.append(QString::fromStdString(c.key()));
    return list;
}

} // namespace

class EventsTest : public QObject {
    Q_OBJECT

private slots:
    void analyzedFilesFillTheListsAndFolders() {
        AppFixture fixture;
        StateParts model(fixture.services());
        const Category food = Category::theme(Theme::food);
        // Twice as wide as high, so that scaling shows: the longer side goes from 256 to 72 and
        // the shorter from 128 to 36, which keeps the proportions.
        auto thumb = std::make_shared<RgbaImage>(256, 128);
        model.session()->handle(analyzed(0, food, thumb));
        model.session()->handle(analyzed(1, Category::sounds()));
        model.session()->handle(analyzed(2, Category::music()));
        model.session()->handle(analyzed(3, food));
        QCOMPARE(model.session()->analyzed()->count(), 4);
        // Four files give two keys, in the order they were first seen. Both food files share one,
        // and the sound file is filed under Music together with the music file.
        QCOMPARE(model.session()->folderKeys(), keys({food, Category::music()}));
        // Only file 0 came with an image, and thumbnails are kept by file id.
        QCOMPARE(model.session()->thumbCount(), 1);
        QCOMPARE(model.session()->thumbs().get(0).size(), QSize(72, 36));
        QVERIFY(!model.session()->thumbs().contains(1));
        // The file keeps its own category; only its card is Music.
        QCOMPARE(model.session()->analyzed()->get(1)["category"].toString(),
                 QString::fromStdString(Category::sounds().key()));
        QCOMPARE(model.session()->analyzed()->get(1)["cardCategory"].toString(),
                 QString::fromStdString(Category::music().key()));
    }

    void theStagesOfASort() {
        AppFixture fixture;
        StateParts model(fixture.services());
        SortRun run;
        run.output = fixture.home / "out";
        run.files = {fileOf(0, MediaKind::photo, Category::theme(Theme::food))};

        std::vector<MediaItem> items(2);
        items[1].id = 1;
        // Counts how often the item list is rebuilt, which would make an attached view drop its
        // state.
        QSignalSpy resets(model.session()->items(), &QAbstractItemModel::modelReset);
        model.session()->handle({SortEvent::Scanned{items, 5}});
        QCOMPARE(model.session()->fileCount(), 2);
        QCOMPARE(model.session()->items()->count(), 2);
        // The same items sent again must not reset the list a second time, so the count stays at
        // 1.
        model.session()->handle({SortEvent::Scanned{items, 0}});
        QCOMPARE(resets.count(), 1);

        model.session()->handle({SortEvent::Stalled{"video frames"}});
        model.session()->handle({SortEvent::Stalled{"document"}});
        // The note is one general sentence: it names neither step, and a second stall does not add
        // to it.
        QCOMPARE(model.session()->slowNote(), QString("skipped a slow step"));

        // Organized already brings the session to Done with a run to show; naming and refining go
        // on while the user sees the result.
        model.session()->handle({SortEvent::Organized{run}});
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
        QVERIFY(model.session()->pass1Done());
        QCOMPARE(model.session()->runOutput().toLocalFile(),
                 QString::fromStdString(run.output.string()));

        model.session()->handle({SortEvent::Naming{3, 10}});
        QCOMPARE(model.session()->namingDone(), 3);
        // File 0 was organized as food and now arrives with a custom category, which has to appear
        // among the folder keys although no analyzed file ever had it.
        model.session()->handle(
            {SortEvent::Refined{fileOf(0, MediaKind::photo, Category::custom("Trips"))}});
        QCOMPARE(model.session()->refined()->count(), 1);
        QVERIFY(model.session()->folderKeys().contains(
            QString::fromStdString(Category::custom("Trips").key())));

        // The run inside Finished replaces the one from Organized, which had no notes.
        run.notes = {"final"};
        model.session()->handle({SortEvent::Finished{run}});
        QCOMPARE(model.session()->run()->notes, std::vector<std::string>{"final"});
        QVERIFY(model.session()->hasNaming());
        // Naming stood at 3 of 10; Finished fills it up to its total, so the progress doesn't stop
        // short when the last Naming events never came.
        QCOMPARE(model.session()->namingDone(), 10);
        QCOMPARE(model.session()->namingTotal(), 10);
    }

    void finishedWithoutNamingLeavesItUnset() {
        AppFixture fixture;
        StateParts model(fixture.services());
        // No Naming event came before, so there is no total to complete and naming stays unset,
        // while even an empty run counts as a run.
        model.session()->handle({SortEvent::Finished{SortRun{}}});
        QVERIFY(!model.session()->hasNaming());
        QVERIFY(model.session()->hasRun());
    }

    void eventsFromAnyThreadArriveInOrder() {
        // The engine's callback runs on its own threads; the state applies each event on the
        // main thread in the order it was sent.
        AppFixture fixture;
        // Eight files, so that events sent out of order or applied late have a fair chance to
        // show.
        const auto folder = fixture.folder(
            "many", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg"});
        StateParts model(fixture.services());
        QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
        std::vector<SortSession::Phase> phasesAtAnalyzed;
        // Notes the phase at the moment each analyzed file is added. An Organized event overtaking
        // an Analyzed one would leave a Done in this list.
        connect(model.session()->analyzed(), &SortedFileListModel::countChanged, this,
                [&] { phasesAtAnalyzed.push_back(model.session()->phase()); });
        model.session()->start(
            QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
        // One change per file also means that the files are added one at a time, not in batches.
        QCOMPARE(phasesAtAnalyzed.size(), std::size_t(8));
        for (const auto phase : phasesAtAnalyzed)
            QCOMPARE(phase, SortSession::Phase::Sorting);
        QCOMPARE(model.session()->phase(), SortSession::Phase::Done);
    }

    void categoryCountsFollowTheLatestVersions() {
        AppFixture fixture;
        StateParts model(fixture.services());
        const auto file = [](std::int64_t id, Category c) {
            return SortedFile(id, "/p/f", 0, MediaKind::audio, Date{}, std::move(c), {});
        };
        model.session()->handle({SortEvent::Analyzed{file(0, Category::sounds()), nullptr}});
        model.session()->handle({SortEvent::Analyzed{file(1, Category::music()), nullptr}});
        // Counts go by card and not by the file's own category: the sound and the music file
        // together make Music 2.
        QCOMPARE(model.session()->categoryCounts(),
                 (QVariantMap{{QString::fromStdString(Category::music().key()), 2}}));
        SortRun run;
        // File 2 was never analyzed; the counts have to take it from the run.
        run.files = {file(0, Category::sounds()), file(1, Category::music()),
                     file(2, Category::duplicates())};
        model.session()->handle({SortEvent::Organized{run}});
        model.session()->handle({SortEvent::Refined{file(1, Category::custom("Bands"))}});
        // The refined version of file 1 moves it from Music to Bands. That leaves Music with the
        // sound file alone, and each of the three files is counted once.
        QCOMPARE(model.session()->categoryCounts(),
                 (QVariantMap{{QString::fromStdString(Category::music().key()), 1},
                              {QString::fromStdString(Category::duplicates().key()), 1},
                              {QString::fromStdString(Category::custom("Bands").key()), 1}}));
    }
};

QUORREL_APP_TEST(EventsTest)

} // namespace quorrel::test

#include "EventsTest.moc"
