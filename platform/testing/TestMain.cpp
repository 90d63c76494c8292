// Test main for modules without windows: a QCoreApplication so that the event loop, timers and
// posted messages work, a private CUTVANE_ROOT and the strict dialog responder.
#include "platform/app/HelpViewer.h"
#include "platform/testing/LsanSuppressions.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QCoreApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    cvtest::InstallTestRoot();
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    cvtest::InstallStrictDialogs();
    // Help pages open in the program's own help window: no test starts the desktop's browser.
    vcl::SetHelpViewer(vcl::THelpViewer::Own);
    return RUN_ALL_TESTS();
}
