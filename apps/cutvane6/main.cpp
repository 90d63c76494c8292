// Cutvane6: the milling control program. A second start hands its file to the running window and ends.
#include "control/main_form3_2.h"
#include "controllers/Controller.h"
#include "core/NetUtils.h"
#include "platform/app/Application.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Cutvane6");

    TNetUtilStart start = TNetUtilStart::FromCommandLine(argc, argv);
    if (HandOverToRunningInstance(start.Arguments)) return 0;

    auto settings = std::make_unique<TNetUtil>(std::move(start));
    NetUtil = settings.get();
    RegisterMintSerialDrivers();
    int result = 0;
    {
        TMillingMainForm window;
        window.StartHandOverServer();
        window.show();
        result = vcl::Application.Run();
    }
    NetUtil = nullptr;
    return result;
}
