// Cutvane6: the milling control program. A second start hands its file to the running window and ends.
#include "control/base.h"
#include "control/main_form3_2.h"
#include "controllers/Controller.h"
#include "controllers/ControllerNexor.h"
#include "controllers/ControllerTRIO.h"
#include "controllers/ControllerTrioMotion.h"
#include "controllers/LowLevelNew.h"
#include "controllers/MintDebugForm.h"
#include "controllers/NextStepModels.h"
#include "controllers/OlderNextMove.h"
#include "controllers/TrioDebug.h"
#include "core/NetUtils.h"
#include "peers/analogcard/AnalogCardSetup.h"
#include "peers/mintax/SimulatorSetup.h"
#include "platform/app/Application.h"
#include "platform/app/TerminateSignal.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace {

void RegisterControllerFamilies() {
    RegisterNextStepModels();
    RegisterOlderNextMoveDrivers();
    RegisterMintSerialDrivers();
    RegisterTrioEthernetDriver();
    RegisterTrioRS232Driver();
    TBaseForm::DebugWindowMakers[100] = ShowTrioDebug;
    RegisterNexorDriver();
    RegisterLowLevelNewDriver();
    TBaseForm::DebugWindowMakers[9] = ShowMintDebug;
    TBaseForm::DebugWindowMakers[11] = ShowMintDebug;
    if (const char* simulators = std::getenv("CUTVANE_SIMULATORS")) {
        peers::InstallMintSimulators(simulators);
        peers::InstallAnalogCardSimulator(simulators, peers::MintSimulatorModel());
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Cutvane6");

    TNetUtilStart start = TNetUtilStart::FromCommandLine(argc, argv);
    if (HandOverToRunningInstance(start.Arguments)) return 0;

    RegisterControllerFamilies();
    auto settings = std::make_unique<TNetUtil>(std::move(start));
    NetUtil = settings.get();
    int result = 0;
    {
        TMillingMainForm window;
        window.StartHandOverServer();
        window.show();
        // The end of a desktop session closes the window as File > Exit does, so nothing is lost.
        vcl::OnTerminateSignal([&window] { window.close(); });
        result = vcl::Application.Run();
        // Past the loop the settings are being written: a late signal waits for the end instead.
        vcl::OnTerminateSignal([] {});
    }
    NetUtil = nullptr;
    return result;
}
