/*
 * Checks the history's actions on finished sorts: undoing one, moving a single file to another
 * category and listing past runs. Most of the work is done on real files: sortOnce runs a sort
 * through the session, history() changes its output folder, and the tests compare the session's
 * state with what is on disk. The listing test writes run records itself with saveRecord, so that
 * it controls their dates and the output paths stored in them.
 */
#include "app/AppTestSupport.h"

#include "organizer/RunRecord.h"

#include <QLocale>

namespace quorrel::test {
namespace {

QUrl urlOf(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// Runs one sort of `folder` to its end.
bool sortOnce(StateParts& model, const std::filesystem::path& folder) {
    // Attached before the sort starts, so that its end can't be missed.
    QSignalSpy ends(model.session(), &SortSession::sortTaskEnded);
    model.session()->start(QList<QUrl>{urlOf(folder)});
    // False when no end comes within 30 seconds, and also when the sort ended in another phase
    // than Done.
    return ends.wait(30000) && model.session()->phase() == SortSession::Phase::Done;
}

// The record is saved in the folder output but names stored as the run's output. Giving two
// different paths imitates a folder that was moved after its sort.
void saveRecord(const std::filesystem::path& output, const char* iso,
                const std::filesystem::path& stored) {
    SortRun run;
    run.createdAt = *Dates::parseIso8601(iso);
    run.output = stored;
    std::filesystem::create_directories(output);
    RunRecord::save(FileOps::real(), output, run);
}

} // namespace

class HistoryModelTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. The default locale is
    // process-wide, so without it the last row's grouping would carry over into the other tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void undoNotesUseTheLocalesGrouping_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("count");
        QTest::newRow("English") << "en_US"
                                 << "1,234";
        // U+00A0 is expected between the 1 and the 234, so a narrow space from the locale has to
        // be replaced before the number goes into the note.
        QTest::newRow("French, narrow space made a no-break space")
            << "fr_FR" << QString("1\u00A0234");
        QTest::newRow("German") << "de_DE"
                                << "1.234";
    }

    void undoNotesUseTheLocalesGrouping() {
        QFETCH(QString, locale);
        QFETCH(QString, count);
        QLocale::setDefault(QLocale(locale));
        UndoReport report;
        // Four digits, the smallest size at which a group separator appears in these locales.
        report.removed = 1234;
        QCOMPARE(HistoryModel::undoNoteText(report, "/x/2024-01-01 10.00"),
                 "Sort undone: " + count +
                     " links removed, your files are exactly where they were.");
        // As soon as anything was kept, the note changes to the other sentence: it counts the two
        // kept entries, drops the number of removed links and names only the last part of the
        // output path.
        report.kept = {{"mine.txt", "not ours"}, {"b", "c"}};
        QCOMPARE(HistoryModel::undoNoteText(report, "/x/2024-01-01 10.00"),
                 QString("Sort undone. 2 item(s) stayed in 2024-01-01 10.00 because removing them "
                         "could lose data (files you added there, or originals deleted since)."));
    }

    void undoingTheCurrentSort() {
        AppFixture fixture;
        const auto folder = fixture.folder("pile", {"a.jpg", "b.mp3"});
        StateParts model(fixture.services());
        QVERIFY(sortOnce(model, folder));
        // A copy, because the undo clears the session's run and the path is needed afterwards to
        // look at the disk.
        const auto output = model.session()->run()->output;
        QVERIFY(std::filesystem::exists(output));
        model.history()->undoCurrent();
        QCOMPARE(model.session()->phase(), SortSession::Phase::Drop);
        QVERIFY(!model.session()->run());
        QVERIFY(!std::filesystem::exists(output));
        QVERIFY2(model.history()->undoNote().startsWith("Sort undone: "),
                 qPrintable(model.history()->undoNote()));
        // The undo takes away the sorted folder only; the source file is still in its place.
        QVERIFY(std::filesystem::exists(folder / "a.jpg"));

        // A second sort, into whose output the user saved a file.
        QVERIFY(sortOnce(model, folder));
        // The note of the previous undo is gone once a new sort has been run.
        QVERIFY(model.history()->undoNote().isEmpty());
        const auto second = model.session()->run()->output;
        // A file that the sort did not create. The undo must leave it alone and report it as the 1
        // item that stayed.
        writeFile(second / "mine.txt", "keep me");
        model.history()->undo(urlOf(second));
        QVERIFY2(model.history()->undoNote().startsWith(
                     "Sort undone. 1 item(s) stayed in " +
                     QString::fromStdString(second.filename().string())),
                 qPrintable(model.history()->undoNote()));

        // An undo that can't be carried out puts its sentence in the session's error, not in the
        // undo note.
        model.history()->undo(urlOf(fixture.home / "no such sort"));
        QVERIFY2(model.session()->error().startsWith("Couldn't undo that sort: "),
                 qPrintable(model.session()->error()));
    }

    void refilingMovesOneFile() {
        AppFixture fixture;
        const auto folder = fixture.folder("pile", {"a.jpg", "b.mp3"});
        StateParts model(fixture.services());
        QVERIFY(sortOnce(model, folder));
        // A copy from before the move: it keeps the old category, which the checks below compare
        // against.
        const SortedFile photo = model.session()->run()->files[0];
        const int folders = model.session()->folderKeys().size();

        // Neither call may do anything: the first asks for the category the file already has, the
        // second for an id that a run of two files doesn't contain.
        model.history()->refile(photo.id, photo.category);    // same category
        model.history()->refile(99, Category::screenshots()); // not in the run
        QCOMPARE(model.session()->refined()->count(), 0);

        model.history()->refile(photo.id, Category::custom("Trips"));
        QCOMPARE(model.session()->refined()->count(), 1);
        QCOMPARE(model.session()->run()->files[0].category, Category::custom("Trips"));
        // One key more, not the same number: the photo's old category stays among the keys
        // although the photo was its only file.
        QCOMPARE(model.session()->folderKeys().size(), folders + 1);
        const auto counts = model.session()->categoryCounts();
        QCOMPARE(counts.value(QString::fromStdString(Category::custom("Trips").key())).toInt(), 1);
        // The old category is now empty. A key that is no longer in the map also reads as 0 here,
        // so either way of storing it passes.
        QCOMPARE(counts.value(QString::fromStdString(photo.category.key())).toInt(), 0);
        // Built from the run after the move, since refiling also updates the file's relativePath.
        const auto moved =
            model.session()->run()->output / model.session()->run()->files[0].relativePath;
        QVERIFY(std::filesystem::exists(moved));

        model.desktop()->revealFile(photo.id);
        model.desktop()->revealOutput();
        QCOMPARE(fixture.fakes.revealed,
                 (std::vector<std::filesystem::path>{moved, model.session()->run()->output}));

        // The output folder is gone: the move fails and nothing changes.
        std::filesystem::remove_all(model.session()->run()->output);
        model.history()->refile(photo.id, Category::screenshots());
        QVERIFY(!model.session()->error().isEmpty());
        // Still the one move from before: a failed move must not record a refined version, or the
        // lists would disagree with the disk.
        QCOMPARE(model.session()->refined()->count(), 1);

        // This drops the run, so there is nothing left to reveal: both calls are ignored and the
        // list keeps the two paths from before.
        model.session()->newShoot();
        model.desktop()->revealFile(photo.id);
        model.desktop()->revealOutput();
        QCOMPARE(fixture.fakes.revealed.size(), std::size_t(2));
    }

    void pastRunsListEachRunOnceWhereItWasFound() {
        AppFixture fixture;
        const auto defaultRoot = fixture.home / "Quorrel";
        const auto volume = fixture.home / "disk";
        // The stored path points somewhere else on purpose. The listing has to report the folder
        // where the record was found, as the stored one may no longer exist.
        saveRecord(defaultRoot / "old", "2024-01-01T10:00:00Z", "/elsewhere/old");
        saveRecord(defaultRoot / "new", "2024-03-01T10:00:00Z", "/elsewhere/new");
        saveRecord(volume / "Quorrel" / "middle", "2024-02-01T10:00:00Z", "/media/x/middle");
        auto services = fixture.services();
        // The volume itself is given as the root; its runs are found in the Quorrel folder below
        // it.
        services.volumeRoots = [volume] {
            return std::vector<std::filesystem::path>{volume};
        };
        StateParts model(std::move(services));
        // The chosen output folder is the default one: listed as a root twice.
        model.settings()->setOutputFolder(urlOf(defaultRoot));
        std::vector<std::filesystem::path> outputs;
        for (const auto& run : model.history()->recorded())
            outputs.push_back(run.output);
        // Newest first by the date in the record: March, February, January. The default folder is
        // searched under two roles, yet its two runs appear once each.
        QCOMPARE(outputs,
                 (std::vector<std::filesystem::path>{
                     defaultRoot / "new", volume / "Quorrel" / "middle", defaultRoot / "old"}));
        HistoryModel& listed = *model.history();
        // The rows are filled by reload; the name shown is the folder's own, new for the latest
        // run.
        listed.reload();
        QCOMPARE(listed.rowCount(), 3);
        QCOMPARE(listed.data(listed.index(0), HistoryModel::nameRole).toString(), QString("new"));
    }
};

QUORREL_APP_TEST(HistoryModelTest)

} // namespace quorrel::test

#include "HistoryModelTest.moc"
