/*
 * Checks how a file is shown in the desktop's file manager. itemUri turns a path into the
 * percent-encoded URI that is sent, and the table covers characters that would otherwise change
 * its meaning. The last test calls reveal where no file manager answers, and catches the folder it
 * opens instead through Qt's URL handler.
 */
#include "app/FileManager.h"
#include "app/AppTestSupport.h"

#include <QDesktopServices>

namespace quorrel::test {

// Takes the folders the desktop would open.
class FolderCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // setUrlHandler calls this by its name, so it has to stay a slot called open that takes one
    // QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

class FileManagerTest : public QObject {
    Q_OBJECT

private slots:
    void itemsAreSentPercentEncoded_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("uri");
        QTest::newRow("space") << "/home/al/Sorted 2024/a b.jpg"
                               << "file:///home/al/Sorted%202024/a%20b.jpg";
        // Left as they are, # would begin a fragment, ? a query and % an escape. The percent sign
        // itself becomes %25, so a path that already contains %20 is not decoded into a space.
        QTest::newRow("reserved") << "/x/#1 %?.txt"
                                  << "file:///x/%231%20%25%3F.txt";
        // Encoded byte by byte from UTF-8: é is the two bytes C3 A9.
        QTest::newRow("not ascii") << "/x/café.jpg"
                                   << "file:///x/caf%C3%A9.jpg";
    }
    void itemsAreSentPercentEncoded() {
        QFETCH(QString, path);
        QFETCH(QString, uri);
        QCOMPARE(FileManager::itemUri(path.toStdString()), uri);
    }

    // No file manager on the session bus (or no bus at all): the folder is opened instead, and
    // the log says why.
    void withoutAFileManagerTheFolderOpens() {
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.path().toStdString() + "/Sorted 2024";
        writeFile(folder / "a b.jpg", "a");
        Diag::setEnabled(true);
        FolderCatcher catcher;
        // Takes over file URLs for the whole process, so openUrl calls the catcher and no real
        // window opens.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        LogTail log;
        FileManager::reveal(folder / "a b.jpg");
        QTRY_COMPARE_WITH_TIMEOUT(catcher.opened.size(), 1, 10000);
        // Unregistered before the catcher goes out of scope, because the handler is global and
        // would keep pointing at it.
        QDesktopServices::unsetUrlHandler("file");
        // The folder that holds the file is opened, not the file, which would start its viewer.
        QCOMPARE(catcher.opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        QVERIFY2(log.has("reveal: ") && log.has(" · opening the folder"), log.text().c_str());
    }
};

QUORREL_APP_TEST(FileManagerTest)

} // namespace quorrel::test

#include "FileManagerTest.moc"
