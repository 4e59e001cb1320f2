#pragma once

#include "app/AppModel.h"
#include "organizer/SortRun.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace quorrel {

// What the past-sorts sheet shows and does: the recorded sorts (loaded when the sheet appears
// and after each confirmed undo, never otherwise), the sort whose undo awaits confirmation, and
// the undo itself, routed to the window's current sort when it is the same folder. Lives as
// long as the sheet; main thread only.
class PastSortsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorrel::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Each row a map of "title", "detail" and "output" (URL), newest first.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmChanged)

public:
    explicit PastSortsState(QObject* parent = nullptr);

    AppModel* model() const { return m_model; }
    void setModel(AppModel* model);
    QVariantList rows() const;
    bool confirming() const { return m_confirm.has_value(); }
    QString confirmMessage() const;

    Q_INVOKABLE void load();
    // Shows the sort's output folder in the file manager.
    Q_INVOKABLE void show(int row);
    Q_INVOKABLE void askUndo(int row);
    // Undoes the sort awaiting confirmation (through the current sort's undo when it is that
    // one), then reloads the list.
    Q_INVOKABLE void confirmUndo();
    Q_INVOKABLE void cancelUndo();

    // How "Show" reaches the file manager; the desktop's by default.
    std::function<void(const std::filesystem::path&)> reveal;

signals:
    void modelChanged();
    void rowsChanged();
    void confirmChanged();

private:
    QPointer<AppModel> m_model;
    std::vector<SortRun> m_runs;
    std::optional<SortRun> m_confirm;
};

} // namespace quorrel
