/*
 * Carries out the window's requests to the desktop through the services, reading the current run
 * from the session and the folders from the settings. A service function that isn't set turns its
 * request into nothing, or for the diagnostics only skips that step. Chosen folders are written
 * back to the settings, not returned.
 */
#include "app/DesktopActions.h"

#include "app/DisplayPath.h"
#include "app/Settings.h"
#include "app/SortSession.h"
#include "catalogue/Diag.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>

namespace quorrel {

DesktopActions::DesktopActions(const AppServices& services, Settings& settings,
                               const SortSession& session, QObject* parent)
    : QObject(parent), m_services(services), m_settings(settings), m_session(session) {}

void DesktopActions::revealOutput() {
    if (m_session.run() && m_services.reveal)
        m_services.reveal(m_session.run()->output);
}

void DesktopActions::revealFile(qint64 fileId) {
    // Looks the file up by id, so the path shown is the session's latest for it. An unknown id
    // does nothing.
    if (const auto latest = m_session.latestFile(static_cast<std::int64_t>(fileId)))
        revealFile(*latest);
}

void DesktopActions::revealFile(const SortedFile& file) {
    if (!m_session.run() || !m_services.reveal)
        return;
    // The record's path is outside input: only a plain folder-and-name path inside the output
    // folder is shown; anything else (or a file not placed yet) is refused.
    const auto relative = file.safeRelativePath();
    if (!relative)
        return;
    m_services.reveal(m_session.run()->output / *relative);
}

void DesktopActions::chooseOutputFolder() {
    if (!m_services.chooseFolder)
        return;
    // New folders may be created here, because an output folder need not exist yet. The source
    // chooser below passes false.
    const auto chosen =
        m_services.chooseFolder({m_settings.outputLocation(), "Save here",
                                 "Choose where Quorrel puts the sorted folders", true});
    if (chosen && !chosen->isEmpty())
        m_settings.setOutputFolder(*chosen);
}

void DesktopActions::chooseSourceFolder() {
    if (!m_services.chooseFolder)
        return;
    const auto chosen = m_services.chooseFolder(
        {m_settings.sourceFolder(), "Choose", "Choose the folder Quorrel should sort", false});
    // A cancelled dialog gives no value, and the setting stays as it was.
    if (chosen && !chosen->isEmpty())
        m_settings.setSourceFolder(*chosen);
}

void DesktopActions::copyDiagnostics() {
    Diag::log("diagnostics copied");
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(QString::fromStdString(Diag::report()));
    }
    if (m_services.showAlert)
        m_services.showAlert("Diagnostics copied",
                             "Paste them into your message to us. They hold timings and this "
                             "computer's model, never your file names.");
}

void DesktopActions::showDiagnosticsInFinder() {
    // Flushed first, so that entries still held back are in the file when it is shown.
    Diag::flush();
    if (m_services.reveal)
        m_services.reveal(Diag::url());
}

QString DesktopActions::displayPath(const QUrl& folder) const {
    // Cleaning drops a trailing slash and resolves "..", so tilde gets a plain path. A URL that
    // isn't local is shown whole.
    const QString path =
        folder.isLocalFile() ? QDir::cleanPath(folder.toLocalFile()) : folder.toString();
    return DisplayPath::tilde(path, QString::fromStdString(m_services.home.string()));
}

} // namespace quorrel
