// Rigchooser: picks the machine a control program drives and writes it into that program's settings.
// Command line: [machine list file [section [settings INI]]].
#include "platform/app/Application.h"
#include "platform/app/ErrorBox.h"
#include "tools/rigchooser/MachPickerForm.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    vcl::TErrorBoxApplication app(argc, argv);
    app.setApplicationName("Rigchooser");
    std::vector<std::string> params(argv + 1, argv + argc);
    TfrmMachPacker window(params);
    window.show();
    return vcl::Application.Run();
}
