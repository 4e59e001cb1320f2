#include "kit/Fonts.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Quorrel_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quorrel_KitPlugin)

// The screens need a GUI application (fonts, images, Qt Quick); they run without a display,
// drawn by Qt Quick's software renderer so that every machine gives the same pixels.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QUORREL_RESOURCES"))
        qputenv("QUORREL_RESOURCES", QUORREL_RESOURCES_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    quorrel::Fonts::registerBundled();
    return RUN_ALL_TESTS();
}
