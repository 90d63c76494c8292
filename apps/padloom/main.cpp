// Padloom: the machine-keyboard layout editor, one window.
#include "platform/app/Application.h"
#include "platform/app/ErrorBox.h"
#include "tools/padloom/MainForm.h"

// Shows the window, runs the event loop and returns its result after the inner block has destroyed
// the window.
int main(int argc, char** argv) {
    vcl::TErrorBoxApplication app(argc, argv);
    app.setApplicationName("Padloom");
    int result = 0;
    {
        TForm1 window;
        window.show();
        result = vcl::Application.Run();
    }
    return result;
}
