// Test main for modules with windows: a QApplication on the real display (Xvfb in the suite),
// a private CUTVANE_ROOT and the strict dialog responder.
#include "platform/testing/LsanSuppressions.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include "platform/app/Waits.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    cvtest::InstallTestRoot();
    QApplication app(argc, argv);
    vcl::InstallEscapeKeyFilter();
    testing::InitGoogleMock(&argc, argv);
    cvtest::InstallStrictDialogs();
    return RUN_ALL_TESTS();
}
