// Test main for modules with windows: a QApplication on the real display (Xvfb in the suite)
// and a private CUTVANE_ROOT.
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    cvtest::InstallTestRoot();
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
