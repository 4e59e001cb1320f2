#pragma once

#include "app/AppModel.h"
#include "organizer/SortRun.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace quorrel {

// What the past-sorts sheet does with the sorts the history lists (AppModel.history, which the
// sheet reloads when it appears): showing one in the file manager, and its undo, which awaits a
// confirmation and then goes through the history (to the window's current sort when it is the
// same folder). Lives as long as the sheet; main thread only.
class PastSortsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorrel::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmChanged)

public:
    explicit PastSortsState(QObject* parent = nullptr);

    AppModel* model() const { return m_model; }
    void setModel(AppModel* model);
    bool confirming() const { return m_confirm.has_value(); }
    QString confirmMessage() const;

    // Shows the sort's output folder in the file manager.
    Q_INVOKABLE void show(int row);
    Q_INVOKABLE void askUndo(int row);
    // Undoes the sort awaiting confirmation, which reloads the list.
    Q_INVOKABLE void confirmUndo();
    Q_INVOKABLE void cancelUndo();

    // How "Show" reaches the file manager; the desktop's by default.
    std::function<void(const std::filesystem::path&)> reveal;

signals:
    void modelChanged();
    void confirmChanged();

private:
    // The history's sort at `row`, or none.
    const SortRun* listed(int row) const;

    QPointer<AppModel> m_model;
    std::optional<SortRun> m_confirm;
};

} // namespace quorrel
