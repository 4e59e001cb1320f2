#include "app/AppDelegate.h"

#include "catalogue/Diag.h"

#include <QDir>
#include <QRegularExpression>

#include <utility>

namespace quorrel {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::openUrls(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.append(url);
    if (files.isEmpty())
        return;
    if (m_pending.isEmpty() && canHand()) {
        m_onOpen(files);
        return;
    }
    m_pending.append(files);
    if (m_onOpen)
        Diag::log("open: " + std::to_string(files.size()) +
                  " folder(s) wait until the window can sort them");
}

void AppDelegate::connectHandler(Handler handler) {
    m_onOpen = std::move(handler);
    offerPending();
}

void AppDelegate::setReady(std::function<bool()> ready) {
    m_ready = std::move(ready);
}

void AppDelegate::offerPending() {
    if (m_pending.isEmpty() || !canHand())
        return;
    const QList<QUrl> urls = std::exchange(m_pending, {});
    m_onOpen(urls);
}

bool AppDelegate::canHand() const {
    return m_onOpen && (!m_ready || m_ready());
}

QList<QUrl> urlsFromArguments(const QStringList& arguments, const QString& workingDirectory) {
    // A scheme of two or more letters: a single letter would be a drive, never on Linux, but
    // "a:b" is a valid relative file name and must stay one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QDir base(workingDirectory);
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (argument.startsWith(QLatin1String("file:"))) {
            urls.append(QUrl(argument));
        } else if (!argument.startsWith(QLatin1Char('/')) && scheme.match(argument).hasMatch() &&
                   argument.contains(QLatin1String("://"))) {
            urls.append(QUrl(argument));
        } else {
            urls.append(QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(argument))));
        }
    }
    return urls;
}

} // namespace quorrel
