// The kit's tests run inside one headless QGuiApplication with the shipped fonts registered.
#include "kit/Fonts.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);
    setenv("QUORREL_RESOURCES", QUORREL_RESOURCES_DIR, 0);
    QGuiApplication app(argc, argv);
    quorrel::Fonts::registerBundled();
    return RUN_ALL_TESTS();
}
