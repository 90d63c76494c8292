/*
 * Sets up what an editor window test runs in, and offers binary file access, widget pictures and a
 * timed wait. The constructor points the shared NetUtil at its own settings object before it
 * creates the window, so code that reads NetUtil finds it set. Write needs the folder that the end
 * of the constructor makes.
 */
#include "editors/tests/support/EditorTesting.h"

#include "core/NetUtils.h"
#include "platform/app/Waits.h"
#include "platform/testing/TestRoot.h"

#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMenuBar>

#include <fstream>
#include <iterator>

namespace cvtest {

EditorRig::EditorRig() {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    Settings = std::make_unique<TNetUtil>(std::move(start));
    NetUtil = Settings.get();
    Main = std::make_unique<QMainWindow>();
    Area = new QMdiArea(Main.get());
    Main->setCentralWidget(Area);
    Main->menuBar()->addMenu("&File");
    Main->resize(1200, 900);
    Main->show();
    Folder = MakeTempDir("ed");
}

EditorRig::~EditorRig() {
    // The window and its children go while the settings are still alive, and NetUtil is cleared
    // before its target is destroyed.
    Main.reset();
    NetUtil = nullptr;
    Settings.reset();
}

std::string EditorRig::Write(const std::string& Name, const std::string& Bytes) const {
    const std::filesystem::path path = Folder / Name;
    std::ofstream(path, std::ios::binary) << Bytes;
    return path.string();
}

std::string EditorRig::Read(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void SaveShot(QWidget& Widget, const std::string& Name) {
#ifdef CV_ARTIFACT_DIR
    QDir().mkpath(CV_ARTIFACT_DIR);
    Widget.grab().toImage().save(QString(CV_ARTIFACT_DIR) + "/" + QString::fromStdString(Name) + ".png");
#else
    (void)Widget;
    (void)Name;
#endif
}

void Settle(int Milliseconds) {
    vcl::DelayKeepCursor(static_cast<uint32_t>(Milliseconds));
}

} // namespace cvtest
