#include "app/AppDelegate.h"
#include "app/AppTestSupport.h"

namespace quorrel::test {

class AppDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void foldersOpenedBeforeTheWindowStartOneSortWhenItShows() {
        AppDelegate delegate;
        const QUrl a = QUrl::fromLocalFile("/shoot/a"), b = QUrl::fromLocalFile("/shoot/b"),
                   c = QUrl::fromLocalFile("/shoot/c");
        delegate.openUrls({a});
        delegate.openUrls({b, QUrl("https://example.com/x"), c});
        QList<QList<QUrl>> calls;
        delegate.connectHandler([&](const QList<QUrl>& urls) { calls.append(urls); });
        QCOMPARE(calls, (QList<QList<QUrl>>{{a, b, c}}));
        QVERIFY(delegate.pending().isEmpty());

        // Once the window is up, each request goes straight to the handler.
        delegate.openUrls({b});
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.last(), QList<QUrl>{b});

        // A new handler replaces the old one; nothing is replayed.
        QList<QUrl> second;
        delegate.connectHandler([&](const QList<QUrl>& urls) { second = urls; });
        QVERIFY(second.isEmpty());
        delegate.openUrls({c});
        QCOMPARE(second, QList<QUrl>{c});
        QCOMPARE(calls.size(), 2);
    }

    // Folders that come while the window cannot sort (the setup screen, a sort that runs) wait
    // and start one sort as soon as it can, rather than being dropped.
    void foldersWaitWhileTheWindowCannotSort() {
        Diag::setEnabled(true);
        AppDelegate delegate;
        bool ready = false;
        delegate.setReady([&] { return ready; });
        QList<QList<QUrl>> calls;
        delegate.connectHandler([&](const QList<QUrl>& urls) { calls.append(urls); });
        const QUrl a = QUrl::fromLocalFile("/shoot/a"), b = QUrl::fromLocalFile("/shoot/b");
        LogTail log;
        delegate.openUrls({a});
        delegate.openUrls({b});
        QVERIFY(calls.isEmpty());
        QCOMPARE(delegate.pending(), (QList<QUrl>{a, b}));
        QVERIFY(log.has("open: 1 folder(s) wait until the window can sort them"));
        delegate.offerPending();
        QVERIFY(calls.isEmpty());
        ready = true;
        delegate.offerPending();
        QCOMPARE(calls, (QList<QList<QUrl>>{{a, b}}));
        QVERIFY(delegate.pending().isEmpty());
        delegate.openUrls({a});
        QCOMPARE(calls.size(), 2);
    }

    void requestsWithoutAFileUrlDoNothing() {
        AppDelegate delegate;
        delegate.openUrls({QUrl("https://example.com/shoot"), QUrl("mailto:al@example.com")});
        QVERIFY(delegate.pending().isEmpty());
        int calls = 0;
        delegate.connectHandler([&](const QList<QUrl>&) { ++calls; });
        delegate.openUrls({QUrl("https://example.com/shoot")});
        QCOMPARE(calls, 0);
    }

    void argumentsBecomeUrls_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("absolute") << "/home/al/shoot" << QUrl::fromLocalFile("/home/al/shoot");
        QTest::newRow("relative") << "shoot/day 1" << QUrl::fromLocalFile("/work/here/shoot/day 1");
        QTest::newRow("dot-dot") << "../other" << QUrl::fromLocalFile("/work/other");
        QTest::newRow("file url") << "file:///home/al/My%20Shoot"
                                  << QUrl::fromLocalFile("/home/al/My Shoot");
        QTest::newRow("colon in a name") << "a:b" << QUrl::fromLocalFile("/work/here/a:b");
        QTest::newRow("web address")
            << "https://example.com/shoot" << QUrl("https://example.com/shoot");
    }

    void argumentsBecomeUrls() {
        QFETCH(QString, argument);
        QFETCH(QUrl, url);
        QCOMPARE(urlsFromArguments({argument}, "/work/here"), QList<QUrl>{url});
    }
};

QUORREL_APP_TEST(AppDelegateTest)

} // namespace quorrel::test

#include "AppDelegateTest.moc"
