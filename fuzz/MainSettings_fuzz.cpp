// The main settings INI as the main window reads it at start-up: the input is the installation's
// "Cutvane6.ini", copied into place by the start of the program; the main window then opens on it,
// is shown and closed as a user closes it. Every dialog on the way is answered OK.
#include "control/base.h"
#include "control/main_form3_2.h"
#include "core/NetUtils.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/app/Waits.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Once per process: the application and a copy of the shipped installation to start from.
const fs::path& Installation() {
    static int argc = 1;
    static char name[] = "MainSettings_fuzz";
    static char* argv[] = {name, nullptr};
    static const fs::path dir = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        const fs::path d = cvtest::MakeTempDir("data");
        fs::copy(cvtest::ShippedDataDir(), d, fs::copy_options::recursive);
        setenv("CUTVANE_DATA_DIR", d.c_str(), 1);
        vcl::SetWaitScale(0.01);
        // A window of our own that is not a dialog of the service (a list of missing files, say) is
        // closed as a user closes it.
        auto* closer = new QTimer;
        QObject::connect(closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        closer->start(50);
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const fs::path& data = Installation();
    // Each start is a fresh installation: no main INI, history or window places from the one before.
    std::error_code ec;
    fs::remove_all(cvtest::TestRoot() / "common", ec);
    fs::remove_all(cvtest::TestRoot() / "home", ec);
    fs::create_directories(cvtest::TestRoot() / "home/.config");
    std::ofstream(data / "Cutvane6.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), std::streamsize(Size));

    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    start.CurrentDir = data.string();
    auto settings = std::make_unique<TNetUtil>(start);
    NetUtil = settings.get();
    {
        auto form = std::make_unique<TMillingMainForm>();
        size_t missing = 0;
        form->OnShowMissingFiles = [&](const vcl::TStringList& list) { missing += size_t(list.Count()); };
        form->show();
        QApplication::processEvents();
        form->close();
        QApplication::processEvents();
    }
    NetUtil = nullptr;
    return 0;
}
