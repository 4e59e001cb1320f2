/*
 * Holds two view settings in memory and mirrors them in the settings store, which is read once, in
 * the constructor. A setter ignores an unchanged value, then updates the member, the store and the
 * bindings in that order.
 */
#include "app/Preferences.h"

#include "app/AppModel.h"
#include "scene/SceneStyle.h"

#include <QQmlEngine>
#include <QSettings>

namespace quorrel {

namespace {

QSettings store() {
    return QSettings(QStringLiteral("Quorrel"), QStringLiteral("Quorrel"));
}

} // namespace

Preferences::Preferences(QObject* parent) : QObject(parent) {
    QSettings settings = store();
    m_sounds = AppModel::readBool(settings.value(soundsKey), false);
    m_animationStyle = QString::fromUtf8(
        rawValue(sceneStyleOrDefault(settings.value(animationStyleKey).toString().toStdString())));
}

Preferences* Preferences::instance() {
    // Never deleted, so pointers to it stay valid until the process ends.
    static Preferences* preferences = new Preferences;
    return preferences;
}

Preferences* Preferences::create(QQmlEngine*, QJSEngine*) {
    Preferences* preferences = instance();
    // Without this the QML engine could take the shared instance as its own and delete it while
    // C++ code still uses it.
    QQmlEngine::setObjectOwnership(preferences, QQmlEngine::CppOwnership);
    return preferences;
}

void Preferences::setSounds(bool on) {
    if (on == m_sounds)
        return;
    m_sounds = on;
    store().setValue(soundsKey, on);
    emit soundsChanged();
}

void Preferences::setAnimationStyle(const QString& style) {
    // An unknown style is dropped without a signal and the current one stays.
    const auto known = sceneStyleFromRawValue(style.toStdString());
    if (!known || style == m_animationStyle)
        return;
    m_animationStyle = style;
    store().setValue(animationStyleKey, style);
    emit animationStyleChanged();
}

} // namespace quorrel
