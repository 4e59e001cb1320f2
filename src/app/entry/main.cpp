// quorrel: the desktop application. Opens its one window on the setup screen or the sort scene
// and sorts the folders named on its command line (or handed over by a later launch).
//
//   quorrel [FOLDER...]

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/AppServices.h"
#include "app/RenderLoop.h"
#include "app/SingleInstance.h"
#include "kit/Fonts.h"
#include "platform/system/Allocator.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quorrel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quorrel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Quorrel_ScenePlugin)

namespace {

// A window needs a display; the terminal has quorrel-sort for the same job.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    using namespace quorrel;
    if (!hasDisplay()) {
        std::fprintf(stderr, "quorrel: no display to open a window on (neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set); to sort from the terminal, use "
                             "quorrel-sort FOLDER...\n");
        return 1;
    }

    // Sorts analyse a file per processor: keep the allocator from holding on to every
    // thread's freed pictures.
    Allocator::bound();
    QApplication::setApplicationName(QStringLiteral("Quorrel"));
    QApplication::setOrganizationName(QStringLiteral("Quorrel"));
    QApplication::setDesktopFileName(QStringLiteral("quorrel"));
    QApplication app(argc, argv);

    const QList<QUrl> opened = urlsFromArguments(app.arguments().mid(1), QDir::currentPath());
    QStringList openedText;
    for (const QUrl& url : opened)
        openedText.append(url.toString(QUrl::FullyEncoded));

    SingleInstance instance;
    if (instance.claim(openedText) == SingleInstance::Role::forwarded)
        return 0;

    Fonts::registerBundled();
    AppModel model(AppServices::standard());
    AppModel::setInstance(&model);

    AppDelegate delegate;
    // Folders wait through the setup screen and a running sort, and start when a sort can.
    SortSession* session = model.session();
    delegate.setReady([session] {
        return session->phase() == SortSession::Phase::Drop ||
               session->phase() == SortSession::Phase::Done;
    });
    QObject::connect(session, &SortSession::phaseChanged, &delegate,
                     [&delegate] { delegate.offerPending(); });
    delegate.openUrls(opened);

    // Before the first window: its render loop is chosen then.
    RenderLoop::choose();
    QQmlApplicationEngine engine;
    model.installImageProvider(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Quorrel/App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // A later launch, with folders or without, brings the window to the front.
    QObject::connect(&instance, &SingleInstance::openRequested, &delegate,
                     [&delegate, window](const QStringList& urls) {
                         if (window) {
                             window->show();
                             window->raise();
                             window->requestActivate();
                         }
                         QList<QUrl> list;
                         for (const QString& url : urls)
                             list.append(QUrl(url));
                         delegate.openUrls(list);
                     });
    // Each time the window's content comes on screen, folders go straight to a sort; those
    // that came earlier start one sort together.
    auto connectDelegate = [&delegate, session] {
        delegate.connectHandler([session](const QList<QUrl>& urls) { session->start(urls); });
    };
    if (window) {
        QObject::connect(window, &QWindow::visibleChanged, &delegate,
                         [connectDelegate](bool visible) {
                             if (visible)
                                 connectDelegate();
                         });
        if (window->isVisible())
            connectDelegate();
    }
    const int status = app.exec();
    AppModel::setInstance(nullptr);
    return status;
}
