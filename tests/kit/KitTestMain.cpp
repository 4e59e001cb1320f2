// The kit's tests run inside one headless QGuiApplication with the shipped fonts registered and
// the Quorrel.Kit QML module linked in.
#include "kit/Fonts.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Quorrel_KitPlugin)

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);
    setenv("QUORREL_RESOURCES", QUORREL_RESOURCES_DIR, 0);
    QGuiApplication app(argc, argv);
    quorrel::Fonts::registerBundled();
    return RUN_ALL_TESTS();
}
