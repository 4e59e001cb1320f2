/*
 * Keeps the user's settings in members and mirrors them to a `QSettings` store. The constructor
 * restores them, replacing missing or unreadable values with defaults; from then on getters read
 * the members, and setters update member and store and signal a real change. The model mirror, the
 * first-launch flag and the usage id have no member and are read from the store at each call.
 * Folders pass through `localFolder` on the way in and are stored as absolute paths.
 */
#include "app/Settings.h"

#include "analysis/ModelMirror.h"
#include "app/SourceCheck.h"
#include "scene/SceneStyle.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <system_error>

namespace quorrel {
namespace {

// These texts are the names in the user's store: a value saved under an old name is no longer
// found once its text changes here.
constexpr const char* sourceKey = "sourceBookmark";
constexpr const char* outputKey = "outputBookmark";
constexpr const char* sortAllFilesKey = "sortAllFiles";
constexpr const char* keepNamesKey = "keepNames";
constexpr const char* reportedFirstLaunchKey = "reportedFirstLaunch";
constexpr const char* soundsKey = "sounds";
constexpr const char* animationStyleKey = "animationStyle";
constexpr const char* modelMirrorKey = "modelMirror";
constexpr const char* usageIdKey = "usageID";

QSettings store() {
    // `QSettings` can be neither copied nor moved, so it must be returned as a temporary like
    // this. Objects with the same names share their data within the process, so a value set
    // through one is seen by the next.
    return QSettings(QStringLiteral("Quorrel"), QStringLiteral("Quorrel"));
}

QString toQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

QUrl toUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(toQString(path));
}

// A stored folder "bookmark": its absolute path.
std::optional<std::filesystem::path> storedPath(const QVariant& stored) {
    if (!stored.isValid())
        return std::nullopt;
    const QString text = stored.toString();
    // A relative path would depend on the working directory, so it counts as not stored.
    if (text.isEmpty() || !QDir::isAbsolutePath(text))
        return std::nullopt;
    return toPath(text);
}

// The same, when something still exists there.
std::optional<std::filesystem::path> resolve(const QVariant& stored) {
    auto path = storedPath(stored);
    std::error_code ignored;
    // With the error code, a path that cannot be checked counts as missing instead of throwing.
    if (!path || !std::filesystem::exists(*path, ignored))
        return std::nullopt;
    return path;
}

// An absolute local folder, cleaned; none for anything else.
std::optional<std::filesystem::path> localFolder(const QUrl& folder) {
    if (!folder.isLocalFile() || !QDir::isAbsolutePath(folder.toLocalFile()))
        return std::nullopt;
    // Cleaning makes "/a/b/../c/" into "/a/c", so that two spellings of one folder compare equal
    // in the setters.
    return toPath(QDir::cleanPath(folder.toLocalFile()));
}

// The folder the source starts with: the stored one when it still exists, else Downloads, else
// the home folder: never a folder that is not there.
std::filesystem::path startingSource(const QSettings& settings) {
    if (auto stored = resolve(settings.value(sourceKey)))
        return *stored;
    // The XDG user folders; Qt falls back to ~/Downloads itself.
    const auto home = toPath(QDir::homePath());
    return SourceCheck::existingFolder(
        {toPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)),
         home / "Downloads"},
        home);
}

} // namespace

Settings::Settings(std::filesystem::path home, QObject* parent)
    : QObject(parent), m_home(std::move(home)) {
    const QSettings settings = store();
    // Members are assigned directly, so nothing is written back. A stored source that is missing
    // now gives way to another folder for this run, yet stays in the store and returns once it
    // exists again, unless another is chosen meanwhile.
    m_sourceFolder = startingSource(settings);
    // A chosen output folder that is missing now (its disk unplugged) stays chosen: a sort then
    // says so rather than writing to the default location.
    m_outputFolder = storedPath(settings.value(outputKey));
    m_sortAllFiles = readBool(settings.value(sortAllFilesKey), true);
    m_keepNames = readBool(settings.value(keepNamesKey), false);
    m_sounds = readBool(settings.value(soundsKey), false);
    m_animationStyle =
        sceneStyleOrDefault(settings.value(animationStyleKey).toString().toStdString());
}

QUrl Settings::sourceFolder() const {
    return toUrl(m_sourceFolder);
}

void Settings::setSourceFolder(const QUrl& folder) {
    const auto path = localFolder(folder);
    if (!path)
        return;
    // Stored before the comparison, because the current folder may be a fallback that was never
    // stored; choosing that same folder must still be recorded.
    store().setValue(sourceKey, toQString(*path));
    if (m_sourceFolder == *path)
        return;
    m_sourceFolder = *path;
    emit sourceFolderChanged();
}

QUrl Settings::outputFolder() const {
    return m_outputFolder ? toUrl(*m_outputFolder) : QUrl();
}

void Settings::setOutputFolder(const QUrl& folder) {
    // Unlike the source, where an unusable URL is ignored, here one without an absolute local
    // path, the empty URL included, clears the choice and brings back the default location.
    auto path = localFolder(folder);
    if (path)
        store().setValue(outputKey, toQString(*path));
    else
        store().remove(outputKey);
    if (m_outputFolder == path)
        return;
    m_outputFolder = std::move(path);
    emit outputFolderChanged();
}

std::filesystem::path Settings::outputLocationPath() const {
    return m_outputFolder ? *m_outputFolder : m_home / "Quorrel";
}

QUrl Settings::outputLocation() const {
    return toUrl(outputLocationPath());
}

void Settings::setSortAllFiles(bool on) {
    // Written even when the value is unchanged, so choosing the default still leaves an explicit
    // entry.
    store().setValue(sortAllFilesKey, on);
    if (m_sortAllFiles == on)
        return;
    m_sortAllFiles = on;
    emit sortAllFilesChanged();
}

void Settings::setKeepNames(bool on) {
    store().setValue(keepNamesKey, on);
    if (m_keepNames == on)
        return;
    m_keepNames = on;
    emit keepNamesChanged();
}

void Settings::setSounds(bool on) {
    if (on == m_sounds)
        return;
    m_sounds = on;
    store().setValue(soundsKey, on);
    emit soundsChanged();
}

void Settings::setAnimationStyle(SceneStyle style) {
    // Returns before writing, so picking the style already in use stores nothing, and
    // `storedAnimationStyle` keeps answering none if no style was stored.
    if (style == m_animationStyle)
        return;
    m_animationStyle = style;
    store().setValue(animationStyleKey, QString::fromUtf8(rawValue(style)));
    emit animationStyleChanged();
}

std::optional<QString> Settings::storedAnimationStyle() const {
    const QVariant stored = store().value(animationStyleKey);
    return stored.isValid() ? std::optional(stored.toString()) : std::nullopt;
}

QString Settings::modelMirror() const {
    const std::string fromEnvironment = ModelMirror::fromEnvironment();
    if (!fromEnvironment.empty())
        return QString::fromStdString(fromEnvironment);
    return store().value(modelMirrorKey).toString();
}

void Settings::setModelMirror(const QString& mirror) {
    // The effective value is compared, not the stored one. While the environment names a mirror, a
    // new text is stored but `modelMirror` answers as before, and no signal is sent.
    const QString before = modelMirror();
    if (mirror.trimmed().isEmpty())
        store().remove(modelMirrorKey);
    else
        store().setValue(modelMirrorKey, mirror.trimmed());
    if (modelMirror() != before)
        emit modelMirrorChanged();
}

bool Settings::takeFirstLaunch() {
    QSettings settings = store();
    if (readBool(settings.value(reportedFirstLaunchKey), false))
        return false;
    settings.setValue(reportedFirstLaunchKey, true);
    // Writes the flag out at once, so that a process ending abruptly soon after does not count as
    // a first launch again.
    settings.sync();
    return true;
}

QString Settings::usageId() {
    QSettings settings = store();
    QString id = settings.value(usageIdKey).toString();
    // An empty stored text counts as no identifier, so a new one is made and stored.
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        settings.setValue(usageIdKey, id);
    }
    return id;
}

bool Settings::readBool(const QVariant& value, bool fallback) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Settings kept in a text file come back as strings, so "true" and "false" must be understood.
    // `toBool` is avoided for texts because it takes nearly any non-empty one as true: "yes" gives
    // the fallback here, as do "True" and the number 1.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return fallback;
}

} // namespace quorrel
