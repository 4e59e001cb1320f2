#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorrel {

class ModelStore;
class SortEngine;
class UsageReporter;

// What the application state works with beyond its own fields: the model store, the engine
// makers, the clock, the timer of the engine wait, the usage reporter and the desktop's
// dialogs. `standard()` gives the product's; tests put fakes in place of the slow or
// interactive parts. Every function is called on the main thread unless it says otherwise.
struct AppServices {
    // A modal folder chooser's request.
    struct FolderRequest {
        QUrl startIn;
        QString prompt;  // the accept button's text
        QString message; // the dialog's title
        bool canCreateFolders = false;
    };

    std::shared_ptr<const ModelStore> store;
    // Loads the engine of a sort; called on a worker thread, may throw.
    std::function<std::shared_ptr<SortEngine>(const ModelStore&)> loadEngine;
    // The engine without models, used when no loaded one is ready.
    std::function<std::shared_ptr<SortEngine>()> basicEngine;
    // Seconds of a monotonic clock.
    std::function<double()> now;
    // Calls `fire` once on the main thread after `seconds`, unless `context` is gone by then.
    std::function<void(double seconds, QObject* context, std::function<void()> fire)> startTimer;
    // How long a sort waits for a loading engine.
    double engineWaitSeconds = 60;
    std::shared_ptr<UsageReporter> reporter;
    // Shows the file manager with the item selected.
    std::function<void(const std::filesystem::path& item)> reveal;
    // The chosen folder, or none when cancelled.
    std::function<std::optional<QUrl>(const FolderRequest& request)> chooseFolder;
    // A modal message with one button.
    std::function<void(const QString& message, const QString& informative)> showAlert;
    // The roots of the mounted volumes a past sort may live on (hidden ones left out).
    std::function<std::vector<std::filesystem::path>()> volumeRoots;
    // The user's home folder.
    std::filesystem::path home;

    // The product's services. Opens the shipped model manifest; a missing or broken manifest
    // ends the process with one line on standard error.
    static AppServices standard();
};

} // namespace quorrel
