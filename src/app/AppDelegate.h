#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

namespace quorrel {

// Receives the folders the desktop asks the application to open (its command line, the
// launcher, a second launch forwarded over the session bus) and hands them to the window once
// its content is on screen and it can take a sort. Folders that arrive earlier, or while the
// window cannot take them (the setup screen, a sort that runs), wait in `pending`, with one log
// line, and start one sort together, in arrival order, as soon as it can. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QList<QUrl>&)>;

    explicit AppDelegate(QObject* parent = nullptr);

    // Keeps the file URLs of `urls` in order; with a handler set they go to it at once,
    // otherwise they are appended to `pending`. A list without a file URL does nothing.
    void openUrls(const QList<QUrl>& urls);

    // Called each time the main window's content comes on screen: `handler` replaces any
    // earlier one, and whatever is pending goes to it in one call.
    void connectHandler(Handler handler);

    // Whether the window can take a sort now; without one, it always can.
    void setReady(std::function<bool()> ready);
    // Hands what is pending to the handler when there is one and the window is ready.
    void offerPending();

    const QList<QUrl>& pending() const { return m_pending; }

private:
    bool canHand() const;

    Handler m_onOpen;
    std::function<bool()> m_ready;
    QList<QUrl> m_pending;
};

// The URLs named by command-line arguments: "file:" URLs and paths (relative ones resolved
// against `workingDirectory`, as the launching shell meant them) become local-file URLs;
// anything else with a scheme (an https address, say) stays as it is and is later dropped.
QList<QUrl> urlsFromArguments(const QStringList& arguments, const QString& workingDirectory);

} // namespace quorrel
