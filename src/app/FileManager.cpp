/*
 * Sends one D-Bus request and leaves the outcome to a watcher, so `reveal` returns before it is
 * known whether anything was shown. Its two failure routes, no bus at once or an error reply
 * later, both end in `openFolder`.
 */
#include "app/FileManager.h"

#include "catalogue/Diag.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <system_error>

namespace quorrel::FileManager {
namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int answerMilliseconds = 5000;

void openFolder(const std::filesystem::path& item) {
    // With an error code the check does not throw: a path that cannot be examined counts as no
    // folder, and its parent is opened. A folder is opened itself.
    std::error_code ignored;
    const auto folder = std::filesystem::is_directory(item, ignored) ? item : item.parent_path();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string()))))
        Diag::log("reveal: nothing opened the folder");
}

} // namespace

QString itemUri(const std::filesystem::path& item) {
    return QUrl::fromLocalFile(QString::fromStdString(item.string())).toString(QUrl::FullyEncoded);
}

void reveal(const std::filesystem::path& item) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Diag::log("reveal: no session bus · opening the folder");
        openFolder(item);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{itemUri(item)} << QString();
    // The watcher has no parent and must delete itself. A timeout arrives as an error reply too,
    // so a silent service leads to the folder after 5000 ms.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerMilliseconds));
    // The path is captured by value because `reveal` has returned by the time the answer comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [item](QDBusPendingCallWatcher* done) {
                         if (QDBusPendingReply<> reply = *done; reply.isError()) {
                             Diag::log("reveal: the file manager did not show it · " +
                                       reply.error().name().toStdString() +
                                       " · opening the folder");
                             openFolder(item);
                         }
                         // Deleted later, not at once, because this runs inside the watcher's own
                         // signal.
                         done->deleteLater();
                     });
}

} // namespace quorrel::FileManager
