#pragma once

#include "app/AppServices.h"
#include "organizer/SortRun.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

class Settings;
class SortSession;

// What the window asks of the desktop: showing the current sort's folder or one of its files in
// the file manager, the folder choosers of the settings, and the diagnostics (copied to the
// clipboard with a confirmation, or shown in the file manager). Everything goes through the
// services' seams except the clipboard, which is the application's. Main thread only; the
// settings and the session outlive it. In QML it is AppModel.desktop.
class DesktopActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The desktop actions are AppModel.desktop")

public:
    DesktopActions(const AppServices& services, Settings& settings, const SortSession& session,
                   QObject* parent = nullptr);

    Q_INVOKABLE void revealOutput();
    Q_INVOKABLE void revealFile(qint64 fileId);
    // Only a file placed inside the current sort's output folder is shown.
    void revealFile(const SortedFile& file);
    Q_INVOKABLE void chooseOutputFolder();
    Q_INVOKABLE void chooseSourceFolder();
    Q_INVOKABLE void copyDiagnostics();
    Q_INVOKABLE void showDiagnosticsInFinder();
    // A folder for display: the home folder as "~".
    Q_INVOKABLE QString displayPath(const QUrl& folder) const;

private:
    const AppServices& m_services;
    Settings& m_settings;
    const SortSession& m_session;
};

} // namespace quorrel
