/*
 * Holds the last sentence and busy flag so that QML is told only of real changes. Signals from the
 * session, its two lists, the controller and a timer all lead to `refresh`, which reads both
 * values again from the controller. Without a controller the text is empty and busy is false.
 */
#include "app/StatusLine.h"

#include "app/AppModel.h"
#include "app/SceneController.h"

namespace quorrel {

StatusLine::StatusLine(QObject* parent)
    : QObject(parent), m_model(AppModel::create(nullptr, nullptr)) {
    m_preparing.setInterval(1000);
    connect(&m_preparing, &QTimer::timeout, this, &StatusLine::refresh);
    if (!m_model)
        return;
    SortSession* session = m_model->session();
    // One loop can connect these because the signals share a single member-pointer type; one with
    // other parameters needs its own `connect`.
    for (auto changed : {&SortSession::phaseChanged, &SortSession::errorChanged,
                         &SortSession::namingChanged, &SortSession::slowNoteChanged,
                         &SortSession::fileCountChanged, &SortSession::preparingSinceChanged})
        connect(session, changed, this, &StatusLine::refresh);
    connect(session->items(), &MediaItemListModel::countChanged, this, &StatusLine::refresh);
    connect(session->analyzed(), &SortedFileListModel::countChanged, this, &StatusLine::refresh);
}

void StatusLine::setController(SceneController* controller) {
    if (m_controller == controller)
        return;
    // Otherwise the previous controller would go on triggering `refresh`. Before the first
    // controller this is an empty connection, and disconnecting it does nothing.
    disconnect(m_stageConnection);
    m_controller = controller;
    if (controller)
        m_stageConnection =
            connect(controller, &SceneController::stageChanged, this, &StatusLine::refresh);
    emit controllerChanged();
    refresh();
}

void StatusLine::refresh() {
    const bool preparing = m_model && m_model->session()->preparingSince().isValid();
    // Starting a running timer restarts its interval, so frequent refreshes would keep pushing the
    // next tick away.
    if (preparing && !m_preparing.isActive())
        m_preparing.start();
    else if (!preparing)
        m_preparing.stop();
    const QString text = m_controller ? m_controller->statusText() : QString();
    const bool busy = m_controller && m_controller->statusBusy();
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    if (busy != m_busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

} // namespace quorrel
