#pragma once

// A screen on a stage: an application state over a small model store in a fresh home folder,
// a QML engine with the thumbnail provider, and an offscreen window to render into.

#include "app/AppTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace quorrel {

// Close enough to a colour for antialiased rendering.
inline ::testing::AssertionResult near(QColor got, QColor want, int tolerance = 12) {
    const int d = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                            std::abs(got.blue() - want.blue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << got.name().toStdString() << " is not " << want.name().toStdString();
}

class Stage {
public:
    // A model whose start components are installed when `installed`, else missing.
    explicit Stage(bool installed) {
        m_home = QDir(m_dir.path()).filePath("home").toStdString();
        std::filesystem::create_directories(std::filesystem::path(m_home) / "Downloads");
        qputenv("HOME", QByteArray::fromStdString(m_home));
        test::clearSettings();
        ModelManifest manifest;
        manifest.components = {test::component("clip", {"weights", "tokenizer"})};
        auto store = std::make_shared<ModelStore>(manifest, m_home + "/models");
        if (installed)
            test::markInstalled(*store, manifest.components[0]);
        m_model = std::make_unique<AppModel>(m_fakes.make(store, m_home));
        AppModel::setInstance(m_model.get());
        m_model->installImageProvider(m_engine);
    }
    ~Stage() {
        m_root.reset();
        AppModel::setInstance(nullptr);
    }

    AppModel& model() { return *m_model; }
    QQmlEngine& engine() { return m_engine; }
    test::FakeServices& fakes() { return m_fakes; }
    const std::string& home() const { return m_home; }

    QQuickItem* show(const QByteArray& qml, QSize size) {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Quorrel.App\n" + qml, QUrl());
        m_root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!m_root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        m_window.resize(size);
        m_root->setParentItem(m_window.contentItem());
        m_root->setSize(size);
        m_window.setColor(Qt::white);
        m_window.show();
        return m_root.get();
    }

    QImage grab(const char* name) {
        QCoreApplication::processEvents();
        QImage image = m_window.grabWindow();
        image.save(QCoreApplication::applicationDirPath() +
                   QStringLiteral("/screens-%1.png").arg(name));
        return image;
    }

    // The item of that object name, searched through the item tree (controls put their
    // content in items of their own), then through the window's overlay (popups).
    template <class T = QQuickItem> T* find(const char* name) {
        if (!m_root)
            return nullptr;
        QQuickItem* found = findIn(m_root.get(), QString::fromLatin1(name));
        if (!found)
            found = findIn(m_window.contentItem(), QString::fromLatin1(name));
        return qobject_cast<T*>(found);
    }

    // The pixel under a point of an item, in its own coordinates.
    static QColor at(const QImage& image, const QQuickItem* item, QPointF point) {
        const QPointF scene = item->mapToScene(point);
        return image.pixelColor(int(scene.x()), int(scene.y()));
    }

private:
    static QQuickItem* findIn(QQuickItem* item, const QString& name) {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findIn(child, name))
                return found;
        return nullptr;
    }

    QTemporaryDir m_dir;
    std::string m_home;
    test::FakeServices m_fakes;
    std::unique_ptr<AppModel> m_model;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

} // namespace quorrel
