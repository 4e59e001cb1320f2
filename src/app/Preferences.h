#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;
#include <QtQml/qqmlregistration.h>

namespace quorrel {

// The two view settings that the menu, the settings window, the start card and the scene all
// bind to: "sounds" (default false) and "animationStyle" (the scene style's raw text, default
// "bubble"). One instance for the process, so a change made in one place shows at once in all
// others; every change is written to the settings store straight away. Main thread only.
class Preferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY soundsChanged)
    Q_PROPERTY(QString animationStyle READ animationStyle WRITE setAnimationStyle NOTIFY
                   animationStyleChanged)
public:
    static constexpr const char* soundsKey = "sounds";
    static constexpr const char* animationStyleKey = "animationStyle";

    explicit Preferences(QObject* parent = nullptr);

    static Preferences* instance();
    static Preferences* create(QQmlEngine* qml, QJSEngine* js);

    bool sounds() const { return m_sounds; }
    void setSounds(bool on);
    // Always "bubble" or "closeUp": an unknown stored text reads as the default.
    QString animationStyle() const { return m_animationStyle; }
    void setAnimationStyle(const QString& style);

signals:
    void soundsChanged();
    void animationStyleChanged();

private:
    bool m_sounds = false;
    QString m_animationStyle;
};

} // namespace quorrel
