// Test main for modules without windows: a QCoreApplication so that the event loop, timers and
// posted messages work, and a private CUTVANE_ROOT.
#include "platform/testing/TestRoot.h"

#include <QCoreApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    cvtest::InstallTestRoot();
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
