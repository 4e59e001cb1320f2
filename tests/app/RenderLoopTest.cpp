/*
 * Checks isSoftwareRenderer against renderer names, one data row per name, as a plain text
 * question that needs no graphics context.
 */
#include "app/RenderLoop.h"
#include "app/AppTestSupport.h"

namespace quorrel::test {

class RenderLoopTest : public QObject {
    Q_OBJECT

private slots:
    void mesasSoftwareRasterisersAreKnownByName_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("classic swrast") << "Mesa DRI Software Rasterizer" << true;
        QTest::newRow("intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        // This hardware driver names LLVM and its version too, just as llvmpipe does, so a match
        // on "LLVM" alone would wrongly count it as software.
        QTest::newRow("amd") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)" << false;
        QTest::newRow("nvidia") << "NVIDIA GeForce GTX 1650/PCIe/SSE2" << false;
        // An empty name counts as not software.
        QTest::newRow("no context") << "" << false;
    }
    void mesasSoftwareRasterisersAreKnownByName() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(RenderLoop::isSoftwareRenderer(renderer), software);
    }
};

QUORREL_APP_TEST(RenderLoopTest)

} // namespace quorrel::test

#include "RenderLoopTest.moc"
