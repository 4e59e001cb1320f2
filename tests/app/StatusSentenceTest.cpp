#include "app/StatusSentence.h"
#include "app/AppTestSupport.h"

namespace quorrel::test {

namespace {

using Phase = StatusSentence::Phase;
using Stage = StatusSentence::Stage;

} // namespace

class StatusSentenceTest : public QObject {
    Q_OBJECT

private slots:
    void sentenceFollowsPhaseStageAndProgress_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("slow");
        QTest::addColumn<int>("namingDone"); // -1: no naming
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("preparing"); // -1: not preparing
        QTest::addColumn<QString>("text");
        const int drop = int(Phase::drop), sorting = int(Phase::sorting), done = int(Phase::done);
        const int idle = int(Stage::idle), collecting = int(Stage::collecting),
                  sortingStage = int(Stage::sorting), ending = int(Stage::ending);
        QTest::newRow("ready") << drop << idle << ""
                               << "slow" << -1 << 0 << -1.0
                               << "Ready · everything stays on this computer";
        QTest::newRow("error wins") << done << ending << "The disk is full."
                                    << "" << 4 << 9 << -1.0 << "The disk is full.";
        QTest::newRow("collecting")
            << sorting << collecting << ""
            << "" << -1 << 0 << -1.0 << "Collecting photos & videos from my computer…";
        QTest::newRow("preparing short")
            << sorting << idle << ""
            << "" << -1 << 5 << 2.9 << "Preparing the AI for this computer…";
        QTest::newRow("preparing long") << sorting << idle << ""
                                        << "" << -1 << 5 << 3.0
                                        << "Preparing the AI for this computer (first time "
                                           "only)… 3 s";
        QTest::newRow("looking") << sorting << collecting << ""
                                 << "slow disk" << -1 << 5 << -1.0
                                 << "Looking at 3 / 1,500 files… · slow disk";
        QTest::newRow("sorting") << sorting << sortingStage << ""
                                 << "slow disk" << -1 << 5 << -1.0
                                 << "Sorting 3 / 1,500… · slow disk";
        QTest::newRow("naming while sorting") << sorting << sortingStage << ""
                                              << "slow" << 4 << 5 << -1.0 << "Naming 4 / 10";
        QTest::newRow("naming at the end")
            << sorting << ending << ""
            << "slow" << 4 << 5 << -1.0 << "Naming 4 / 10 · names get sharper";
        QTest::newRow("naming after done")
            << done << int(Stage::done) << ""
            << "" << 4 << 5 << -1.0 << "Naming 4 / 10 · names get sharper";
        QTest::newRow("done") << done << int(Stage::done) << ""
                              << "slow" << 10 << 5 << -1.0
                              << "Done ✓ · 1,500 files · originals untouched";
    }
    void sentenceFollowsPhaseStageAndProgress() {
        QFETCH(int, phase);
        QFETCH(int, stage);
        QFETCH(QString, error);
        QFETCH(QString, slow);
        QFETCH(int, namingDone);
        QFETCH(int, items);
        QFETCH(double, preparing);
        QFETCH(QString, text);
        StatusSentence s;
        s.phase = Phase(phase);
        s.stage = Stage(stage);
        s.error = error;
        s.slowNote = slow;
        s.naming = namingDone >= 0;
        s.namingDone = std::max(0, namingDone);
        s.namingTotal = 10;
        s.items = items;
        s.analyzed = 3;
        s.fileCount = 1500;
        if (preparing >= 0)
            s.preparingFor = preparing;
        QCOMPARE(s.text(QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    void dotPulsesWhileSortingOrNaming() {
        StatusSentence s;
        s.phase = Phase::done;
        QVERIFY(!s.busy());
        s.naming = true;
        s.namingDone = 4;
        s.namingTotal = 10;
        QVERIFY(s.busy());
        s.namingDone = 10;
        QVERIFY(!s.busy());
        s.phase = Phase::sorting;
        QVERIFY(s.busy());
    }

    void filesLeftOutOverTheLimitAreSaid_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("text");
        QTest::newRow("looking") << int(Phase::sorting) << int(Stage::collecting)
                                 << "Looking at 3 / 3,000 files… · 100 files over the limit of "
                                    "3,000 left out";
        QTest::newRow("sorting") << int(Phase::sorting) << int(Stage::sorting)
                                 << "Sorting 3 / 3,000… · 100 files over the limit of 3,000 left "
                                    "out";
        QTest::newRow("done") << int(Phase::done) << int(Stage::done)
                              << "Done ✓ · 3,000 files · originals untouched · 100 files over "
                                 "the limit of 3,000 left out";
    }
    void filesLeftOutOverTheLimitAreSaid() {
        QFETCH(int, phase);
        QFETCH(int, stage);
        QFETCH(QString, text);
        StatusSentence s;
        s.phase = Phase(phase);
        s.stage = Stage(stage);
        s.items = 3000;
        s.analyzed = 3;
        s.fileCount = 3000;
        s.overLimit = 100;
        QCOMPARE(s.text(QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }
};

QUORREL_APP_TEST(StatusSentenceTest)

} // namespace quorrel::test

#include "StatusSentenceTest.moc"
