// Flashgate: the service program for a machine on a Trio controller over Ethernet.
#include "core/NetUtils.h"
#include "platform/app/Application.h"
#include "platform/app/ErrorBox.h"
#include "tools/flashgate/FlashgateMain.h"

#include <memory>

int main(int argc, char** argv) {
    vcl::TErrorBoxApplication app(argc, argv);
    app.setApplicationName("Flashgate");
    vcl::Application.SetTitle("Flashgate");
    auto settings = std::make_unique<TNetUtil>(TNetUtilStart::FromCommandLine(argc, argv));
    NetUtil = settings.get();
    int result = 0;
    {
        TfrmFlashgate window;
        window.show();
        result = vcl::Application.Run();
    }
    NetUtil = nullptr;
    return result;
}
