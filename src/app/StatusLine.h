#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace quorrel {

class AppModel;
class SceneController;

// The status pill's sentence and whether its dot pulses, as properties that signal when they
// change. They are read again whenever the application state or the scene's stage changes,
// and once a second only while the AI prepares (the sentence counts those seconds); nothing
// polls otherwise. Follows the registered application state. Main thread only.
class StatusLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorrel::SceneController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit StatusLine(QObject* parent = nullptr);

    SceneController* controller() const { return m_controller; }
    void setController(SceneController* controller);
    QString text() const { return m_text; }
    bool busy() const { return m_busy; }

signals:
    void controllerChanged();
    void textChanged();
    void busyChanged();

private:
    void refresh();

    AppModel* m_model = nullptr;
    QPointer<SceneController> m_controller;
    QMetaObject::Connection m_stageConnection;
    QTimer m_preparing;
    QString m_text;
    bool m_busy = false;
};

} // namespace quorrel
