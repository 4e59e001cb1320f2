#pragma once

#include "scene/SceneStyleEnum.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <optional>

namespace quorrel {

// The user's settings, and the only reader and writer of the stored settings keys. One instance
// for the process, owned by the application state and reached in QML as `AppModel.settings`, so
// a change made in one place (the menu, the settings window, the start card) shows at once in
// all others and reaches the scene; every change is written to the settings store straight away.
// Main thread only.
class Settings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings are AppModel.settings")

    Q_PROPERTY(QUrl sourceFolder READ sourceFolder WRITE setSourceFolder NOTIFY sourceFolderChanged)
    // Empty for the default location; assigning an empty URL resets it.
    Q_PROPERTY(QUrl outputFolder READ outputFolder WRITE setOutputFolder NOTIFY outputFolderChanged)
    // The chosen output folder, else the default one.
    Q_PROPERTY(QUrl outputLocation READ outputLocation NOTIFY outputFolderChanged)
    Q_PROPERTY(bool sortAllFiles READ sortAllFiles WRITE setSortAllFiles NOTIFY sortAllFilesChanged)
    Q_PROPERTY(bool keepNames READ keepNames WRITE setKeepNames NOTIFY keepNamesChanged)
    Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY soundsChanged)
    // Stored by its raw text ("bubble", "closeUp"); an unknown stored text reads as the default.
    Q_PROPERTY(quorrel::SceneStyleEnum::Value animationStyle READ animationStyleValue WRITE
                   setAnimationStyleValue NOTIFY animationStyleChanged)
    // A folder or an https address to install models from; empty for the usual source.
    // QUORREL_MODEL_MIRROR wins over the stored one.
    Q_PROPERTY(QString modelMirror READ modelMirror WRITE setModelMirror NOTIFY modelMirrorChanged)

public:
    // Restores every setting; `home` holds the default output folder "Quorrel".
    explicit Settings(std::filesystem::path home, QObject* parent = nullptr);

    QUrl sourceFolder() const;
    void setSourceFolder(const QUrl& folder);
    const std::filesystem::path& sourcePath() const { return m_sourceFolder; }
    QUrl outputFolder() const;
    void setOutputFolder(const QUrl& folder);
    const std::optional<std::filesystem::path>& outputPath() const { return m_outputFolder; }
    QUrl outputLocation() const;
    std::filesystem::path outputLocationPath() const;
    bool sortAllFiles() const { return m_sortAllFiles; }
    void setSortAllFiles(bool on);
    bool keepNames() const { return m_keepNames; }
    void setKeepNames(bool on);
    bool sounds() const { return m_sounds; }
    void setSounds(bool on);
    SceneStyle animationStyle() const { return m_animationStyle; }
    void setAnimationStyle(SceneStyle style);
    SceneStyleEnum::Value animationStyleValue() const {
        return SceneStyleEnum::of(m_animationStyle);
    }
    void setAnimationStyleValue(SceneStyleEnum::Value style) {
        setAnimationStyle(SceneStyleEnum::style(style));
    }
    // The style as the user stored it, none when never chosen (for the log).
    std::optional<QString> storedAnimationStyle() const;
    QString modelMirror() const;
    void setModelMirror(const QString& mirror);

    // True the first time it is asked on this account, false ever after.
    bool takeFirstLaunch();
    // The identifier of the usage events when the platform has none: made once, then kept.
    static QString usageId();

    // A boolean setting: real booleans and the texts "true" and "false"; anything else, or no
    // value, gives `fallback`.
    static bool readBool(const QVariant& value, bool fallback);

signals:
    void sourceFolderChanged();
    void outputFolderChanged();
    void sortAllFilesChanged();
    void keepNamesChanged();
    void soundsChanged();
    void animationStyleChanged();
    void modelMirrorChanged();

private:
    std::filesystem::path m_home;
    std::filesystem::path m_sourceFolder;
    std::optional<std::filesystem::path> m_outputFolder;
    bool m_sortAllFiles = true;
    bool m_keepNames = false;
    bool m_sounds = false;
    SceneStyle m_animationStyle = SceneStyle::bubble;
};

} // namespace quorrel
