#include "app/AppTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace quorrel::test {

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearSettings(); }

    void qmlSeesTheState() {
        QTemporaryDir dir;
        ModelManifest manifest;
        manifest.components = {component("clip", {"weights"})};
        auto store = std::make_shared<ModelStore>(manifest, dir.path().toStdString() + "/models");
        markInstalled(*store, manifest.components[0]);
        FakeServices fakes;
        AppModel model(fakes.make(store, dir.path().toStdString()));
        AppModel::setInstance(&model);

        QQmlEngine engine;
        QQmlComponent qml(&engine);
        qml.setData("import QtQml\nimport Quorrel.App\nQtObject { property string phase: "
                    "AppModel.phaseName; property int files: AppModel.analyzed.count }",
                    QUrl());
        std::unique_ptr<QObject> object(qml.create());
        QVERIFY2(object, qPrintable(qml.errorString()));
        QCOMPARE(object->property("phase").toString(), QString("drop"));
        QCOMPARE(object->property("files").toInt(), 0);
        AppModel::setInstance(nullptr);
    }
};

QUORREL_APP_TEST(StartupTest)

} // namespace quorrel::test

#include "StartupTest.moc"
