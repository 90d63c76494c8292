// Test main for modules with windows: a QApplication on the real display (Xvfb in the suite),
// a private CUTVANE_ROOT and the strict dialog responder.
#include "platform/app/HelpViewer.h"
#include "platform/testing/LsanSuppressions.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include "platform/app/Waits.h"

#include <QApplication>
#include <gmock/gmock.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace {

// The GL driver is unloaded before the leak checker runs, which would leave the driver's own leaks
// with no module to name. Kept loaded, they carry its name, and lsan-system.supp names it.
void KeepGLDriverLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&std::fopen), &info) == 0 || info.dli_fname == nullptr) return;
    const std::string multiarch = std::filesystem::path(info.dli_fname).parent_path().filename().string();
    for (const std::string dir : {"/usr/lib/" + multiarch + "/dri", std::string("/usr/lib64/dri")}) {
        const std::string driver = dir + "/swrast_dri.so";
        if (std::filesystem::exists(driver) && dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE))
            return;
    }
}

} // namespace
#endif

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
    KeepGLDriverLoaded();
#endif
    cvtest::InstallTestRoot();
    QApplication app(argc, argv);
    vcl::InstallEscapeKeyFilter();
    testing::InitGoogleMock(&argc, argv);
    cvtest::InstallStrictDialogs();
    // Help pages open in the program's own help window: no test starts the desktop's browser.
    vcl::SetHelpViewer(vcl::THelpViewer::Own);
    return RUN_ALL_TESTS();
}
