/*
 * Turns clicks on the sheet's rows into a reveal or a two-step undo. askUndo() puts the chosen
 * sort into m_confirm, and confirmUndo() or cancelUndo() takes it out again; both do nothing when
 * no sort is waiting.
 */
#include "app/PastSortsState.h"

#include "app/AppModel.h"
#include "app/FileManager.h"
#include "app/PastSortsSheet.h"

namespace quorrel {

PastSortsState::PastSortsState(QObject* parent) : QObject(parent), reveal(FileManager::reveal) {}

void PastSortsState::setModel(AppModel* model) {
    if (model == m_model)
        return;
    m_model = model;
    emit modelChanged();
}

QString PastSortsState::confirmMessage() const {
    return m_confirm ? PastSortsSheet::confirmMessage(m_confirm->output) : QString();
}

const SortRun* PastSortsState::listed(int row) const {
    if (!m_model || row < 0 || row >= m_model->history()->count())
        return nullptr;
    return &m_model->history()->runs()[std::size_t(row)];
}

void PastSortsState::show(int row) {
    const SortRun* run = listed(row);
    if (run && reveal)
        reveal(run->output);
}

void PastSortsState::askUndo(int row) {
    const SortRun* run = listed(row);
    if (!run)
        return;
    // Kept as a copy, since `run` points into the history's own list, which may be reloaded while
    // the question is open.
    m_confirm = *run;
    emit confirmChanged();
}

void PastSortsState::confirmUndo() {
    if (!m_confirm)
        return;
    // Copied out first because reset() destroys the sort that holds the path.
    const std::filesystem::path output = m_confirm->output;
    m_confirm.reset();
    emit confirmChanged();
    if (m_model)
        m_model->history()->undoListed(output);
}

void PastSortsState::cancelUndo() {
    if (!m_confirm)
        return;
    m_confirm.reset();
    emit confirmChanged();
}

} // namespace quorrel
