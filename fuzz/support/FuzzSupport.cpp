/*
 * Gives the fuzz targets their process-wide state and turns raw input into strings or files. Setup
 * installs the test root and a responder that counts each dialog as it answers; DialogsShown reads
 * that count, which is not reset between inputs. WriteScratchFile calls Setup itself, because its
 * folder lies under the test root.
 */
#include "fuzz/support/FuzzSupport.h"

#include "platform/app/Dialogs.h"
#include "platform/testing/TestRoot.h"
// The system libraries' leak suppressions, in the libFuzzer programs as in the regression runs.
#include "platform/testing/LsanSuppressions.h"

#include <QCoreApplication>

#include <fstream>

namespace cvfuzz {
namespace {

class AnswerOk : public vcl::DialogResponder {
public:
    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest&) override {
        ++count;
        vcl::TDialogAnswer a;
        a.ModalResult = vcl::mrOk;
        return a;
    }
    long count = 0;
};

AnswerOk g_dialogs;

} // namespace

void Setup() {
    static const bool done = [] {
        cvtest::InstallTestRoot();
        vcl::SetDialogResponder(&g_dialogs);
        return true;
    }();
    (void)done;
}

void CoreApplication() {
    // Static because QCoreApplication keeps using argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

std::string Text(const uint8_t* Data, size_t Size) {
    // Data may be null when Size is 0, so no string is built from it then.
    return Size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(Data), Size);
}

std::filesystem::path WriteScratchFile(const std::string& Name, const uint8_t* Data, size_t Size) {
    Setup();
    const std::filesystem::path dir = cvtest::TestRoot() / "scratch";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / Name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (Size > 0) out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    // The stream closes on return, so the bytes are written out before the caller opens the file.
    return file;
}

long DialogsShown() {
    return g_dialogs.count;
}

} // namespace cvfuzz
