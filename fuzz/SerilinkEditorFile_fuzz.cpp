// Serilink's editor file load: any file loads into an editor window (no message), its lines are
// walked for sending to an end in at most one step a line, and a save reads back to the same lines.
#include "fuzz/support/FuzzSupport.h"
#include "tools/serilink/InputWin.h"

#include <QApplication>

#include <filesystem>

namespace {

void App() {
    static int argc = 1;
    static char name[] = "SerilinkEditorFile_fuzz";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    App();
    const std::string file = cvfuzz::WriteScratchFile("PROGRAM.NC", Data, Size).string();
    const long dialogs = cvfuzz::DialogsShown();
    serilink::TInputWin win("UNKNOWN1", 1);
    cvfuzz::Check(win.LoadEditorFile(file));
    cvfuzz::Check(cvfuzz::DialogsShown() == dialogs);
    const std::vector<std::string> lines = win.Editor()->Lines();
    std::string line;
    size_t steps = 0;
    while (win.GetNextSendLine(line)) {
        cvfuzz::Check(line.find('\r') == std::string::npos);
        cvfuzz::Check(++steps <= lines.size() + 1);
    }
    const std::string copy = (std::filesystem::path(file).parent_path() / "COPY.NC").string();
    win.SaveEditorFile(copy);
    serilink::TInputWin back("UNKNOWN2", 2);
    cvfuzz::Check(back.LoadEditorFile(copy));
    cvfuzz::Check(back.Editor()->Lines() == lines);
    return 0;
}
