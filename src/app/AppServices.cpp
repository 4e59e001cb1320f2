/*
 * Builds the set of functions and shared objects through which the application state reaches the
 * engine, clock, timer, dialogs and volumes. The model manifest is read first, since without it
 * the process ends before anything else is set up. The other entries are mostly small closures
 * that do their work only when called, so engines, dialogs and the volume list cost nothing here.
 */
#include "app/AppServices.h"

#include "analysis/ModelStore.h"
#include "app/FileManager.h"
#include "app/Settings.h"
#include "app/UsageReporter.h"
#include "engine/SortEngine.h"
#include "platform/files/Resources.h"
#include "platform/files/UserFolders.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStorageInfo>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace quorrel {

namespace {

// The mounted volumes a user sees: real devices, not the system's own mounts.
std::vector<std::filesystem::path> mountedVolumes() {
    std::vector<std::filesystem::path> roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        // Mounts without a device file, such as tmpfs or proc, stop here.
        if (!volume.device().startsWith("/dev/"))
            continue;
        const QString root = volume.rootPath();
        // Snap packages are mounted from loop devices under /dev, so they pass the device test and
        // need this one. The root is compared whole, the others by prefix: "/boot/efi" is left out
        // too.
        if (root == "/" || root.startsWith("/boot") || root.startsWith("/snap") ||
            root.startsWith("/proc") || root.startsWith("/sys"))
            continue;
        roots.emplace_back(root.toStdString());
    }
    return roots;
}

} // namespace

AppServices AppServices::standard() {
    AppServices services;
    try {
        services.store = std::make_shared<const ModelStore>(ModelStore::fromManifestFile(
            Resources::file("models.json"), ModelStore::defaultRoot()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorrel: cannot read the model manifest: %s\n", error.what());
        std::exit(1);
    }
    services.loadEngine = [](const ModelStore& store) {
        return SortEngine::load(store);
    };
    services.basicEngine = [] {
        return SortEngine::basic();
    };
    // Counts from an arbitrary point, so only differences mean something. Changes to the wall
    // clock don't move it.
    services.now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    services.startTimer = [](double seconds, QObject* context, std::function<void()> fire) {
        // Whole milliseconds, the rest cut off: 60 seconds become 60000. Qt drops the shot if the
        // context is destroyed first.
        QTimer::singleShot(static_cast<int>(seconds * 1000), context, std::move(fire));
    };
    services.home = UserFolders::home();
    UsageReporter::Settings usage;
    usage.baseURL = QUORREL_USAGE_BASE_URL;
    usage.appVersion = QUORREL_APP_VERSION;
    usage.fallbackId = [] {
        // Kept so that the same account always gives the same identifier; never the host name.
        return Settings::usageId().toStdString();
    };
    services.reporter = std::make_shared<UsageReporter>(std::move(usage));
    services.reveal = [](const std::filesystem::path& item) {
        FileManager::reveal(item);
    };
    services.chooseFolder = [](const FolderRequest& request) -> std::optional<QUrl> {
        QFileDialog dialog(nullptr, request.message, request.startIn.toLocalFile());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // The option is the reverse of the request: a read-only dialog offers no way to create
        // folders.
        dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
            return std::nullopt;
        return dialog.selectedUrls().first();
    };
    services.showAlert = [](const QString& message, const QString& informative) {
        QMessageBox box;
        box.setText(message);
        box.setInformativeText(informative);
        box.exec();
    };
    // Listed anew on each call, so a volume mounted later is found.
    services.volumeRoots = [] {
        return mountedVolumes();
    };
    return services;
}

} // namespace quorrel
