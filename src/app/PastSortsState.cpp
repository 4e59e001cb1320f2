#include "app/PastSortsState.h"

#include "app/AppModel.h"
#include "app/FileManager.h"
#include "app/PastSortsSheet.h"

#include <QUrl>
#include <QVariantMap>

namespace quorrel {

PastSortsState::PastSortsState(QObject* parent) : QObject(parent), reveal(FileManager::reveal) {}

void PastSortsState::setModel(AppModel* model) {
    if (model == m_model)
        return;
    m_model = model;
    emit modelChanged();
}

QVariantList PastSortsState::rows() const {
    QVariantList out;
    for (const SortRun& run : m_runs)
        out.push_back(QVariantMap{
            {QStringLiteral("title"), PastSortsSheet::title(run)},
            {QStringLiteral("detail"), PastSortsSheet::detail(run)},
            {QStringLiteral("output"),
             QUrl::fromLocalFile(QString::fromStdString(run.output.string()))},
        });
    return out;
}

QString PastSortsState::confirmMessage() const {
    return m_confirm ? PastSortsSheet::confirmMessage(m_confirm->output) : QString();
}

void PastSortsState::load() {
    m_runs = m_model ? m_model->pastRunRecords() : std::vector<SortRun>{};
    emit rowsChanged();
}

void PastSortsState::show(int row) {
    if (row < 0 || std::size_t(row) >= m_runs.size() || !reveal)
        return;
    reveal(m_runs[std::size_t(row)].output);
}

void PastSortsState::askUndo(int row) {
    if (row < 0 || std::size_t(row) >= m_runs.size())
        return;
    m_confirm = m_runs[std::size_t(row)];
    emit confirmChanged();
}

void PastSortsState::confirmUndo() {
    if (!m_confirm)
        return;
    const std::filesystem::path output = m_confirm->output;
    m_confirm.reset();
    emit confirmChanged();
    if (!m_model)
        return;
    std::optional<std::filesystem::path> current;
    if (m_model->run())
        current = m_model->run()->output;
    if (PastSortsSheet::undoRoute(current, output) == PastSortsSheet::UndoRoute::current)
        m_model->undoCurrent();
    else
        m_model->undo(output);
    load();
}

void PastSortsState::cancelUndo() {
    if (!m_confirm)
        return;
    m_confirm.reset();
    emit confirmChanged();
}

} // namespace quorrel
