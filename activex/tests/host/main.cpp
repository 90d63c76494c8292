// A test host for MorvisXM: registers the component this build made when it is not registered,
// makes the control by its class id through the registry files, shows the sample machine and logs
// the control's events; the settings file is written when the window closes.
#include "core/MorvisXM_TLB.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Hosting.h"
#include "platform/com/Registration.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace com;
namespace tlb = MorvisXM_TLB;

namespace {

// Prints each event's identifier and argument count and answers none of them, so by-reference
// arguments keep what the control prepared.
class TLogSink final : public TEventSink {
public:
    TLogSink() : TEventSink(MakeGUID(tlb::DIID_IMorvisFormXMEvents)) {}
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                   uint32_t*) override {
        std::printf("event %d (%u arguments)\n", id, p ? p->cArgs : 0);
        // Flushed at once, so that the log keeps pace with the control even when the output goes
        // to a pipe or a file.
        std::fflush(stdout);
        return S_OK;
    }
};

// Writes one property and prints the reason to the error stream if that fails. The value is used
// up by the call, including any string in it.
HRESULT Put(IDispatch* control, DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{&value, &named, 1, 1};
    EXCEPINFO info;
    const HRESULT hr =
        control->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &p, nullptr, &info, nullptr);
    if (FAILED(hr))
        std::fprintf(stderr, "member %d failed: %s\n", id, BstrToUtf8(info.bstrDescription).c_str());
    VariantClear(&value);
    return hr;
}

// The default value of the class's InprocServer32 key is enough to count as registered. The path
// found there is not compared with this build's library, so an existing registration is left as it
// is.
bool EnsureRegistered() {
    std::string path;
    if (ClassesRootRead("CLSID\\" + std::string(tlb::CLASS_MorvisFormXM) + "\\InprocServer32", "", path))
        return true;
    void* entry = nullptr;
    if (FAILED(ServerEntryPoint(MORVISXM_SO, "DllRegisterServer", &entry))) return false;
    return SUCCEEDED(reinterpret_cast<TDllRegisterServer>(entry)());
}

} // namespace

int main(int argc, char** argv) {
    // Qt needs the application object before any widget is made, and the control brings widgets of
    // its own.
    QApplication app(argc, argv);
    if (!EnsureRegistered()) {
        std::fprintf(stderr, "MorvisXM could not be registered\n");
        return 1;
    }
    CLSID clsid;
    void* object = nullptr;
    // The order matters: the object is made only if the lookup has filled in clsid.
    if (FAILED(CLSIDFromProgID(tlb::ProgID_MorvisFormXM, &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, MakeGUID(tlb::IID_IMorvisFormXM), &object))) {
        std::fprintf(stderr, "MorvisXM could not be made\n");
        return 1;
    }
    auto* control = static_cast<IDispatch*>(object);
    auto* sink = new TLogSink;
    // The host's own reference keeps the sink alive until the control has been released at the
    // end.
    sink->AddRef();
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    uint32_t cookie = 0;
    // Without a connection point the host still runs, only without a log. The container may have
    // been obtained even if the point was not, so it is released separately below.
    if (SUCCEEDED(
            control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        SUCCEEDED(container->FindConnectionPoint(MakeGUID(tlb::DIID_IMorvisFormXMEvents), &point))) {
        point->Advise(sink, &cookie);
        point->Release();
    }
    if (container) container->Release();

    QWidget window;
    window.setWindowTitle("MorvisXM test host");
    window.resize(900, 680);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // A short sample program, as a host drives the machine: tool, spindle, a square cut and home.
    auto* sample = new QPushButton("Run sample program", &window);
    layout->addWidget(sample, 0, Qt::AlignLeft);
    auto* area = new QWidget(&window);
    layout->addWidget(area, 1);
    // The button is also the context object of the connection, so the handler goes away with it.
    QObject::connect(sample, &QPushButton::clicked, sample, [control, sample] {
        // The control processes queued messages while a move animates, so a second click could
        // otherwise start the program inside itself.
        sample->setEnabled(false);
        // Passes the arguments last first. They are not cleared afterwards, so this helper is for
        // numbers and references, not for strings.
        const auto call = [control](DISPID id, std::vector<VARIANT> lastFirst) {
            DISPPARAMS p{lastFirst.data(), nullptr, uint32_t(lastFirst.size()), 0};
            VARIANT result;
            control->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &p, &result, nullptr, nullptr);
            VariantClear(&result);
        };
        call(tlb::DISPID_SetTool, {VarI4(1)});
        Put(control, tlb::DISPID_Feed, VarR8(3000));
        Put(control, tlb::DISPID_Speed, VarR8(4000));
        Put(control, tlb::DISPID_CycleState, VarI4(tlb::csxRunning));
        call(tlb::DISPID_DoSpindle, {VarI4(1)});
        double x = 0, y = 0, z = 0;
        // The start position is read first, because the square is cut relative to wherever the
        // tool stands.
        call(tlb::DISPID_GetPos, {VarRef(VT_R8, &z), VarRef(VT_R8, &y), VarRef(VT_R8, &x)});
        // Corners as offsets from the start. From (10, 20) the tool goes to (50, 20), (50, 60),
        // (10, 60) and back to (10, 20), while z stays the same.
        const double square[][2] = {{40, 0}, {40, 40}, {0, 40}, {0, 0}};
        for (const auto& c : square)
            call(tlb::DISPID_Linear, {VarR8(z), VarR8(y + c[1]), VarR8(x + c[0])});
        call(tlb::DISPID_DoSpindle, {VarI4(0)});
        Put(control, tlb::DISPID_CycleState, VarI4(tlb::csxStopped));
        call(tlb::DISPID_HomeAxis, {VarI4(6)});
        sample->setEnabled(true);
    });
    IHostedControl* hosted = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IHostedControl, reinterpret_cast<void**>(&hosted)))) {
        hosted->SetParentWidget(area);
        hosted->Show();
        hosted->Release();
    }
    window.show();

    // The host's own settings file names the folder of "MorvisM.ini".
    const fs::path config = fs::path(QApplication::applicationDirPath().toStdString()) / "MorvisXMHost.ini";
    // Written only when it is missing, so changes made to an existing file are kept.
    if (!fs::exists(config)) std::ofstream(config) << "[Default Settings]\n";
    Put(control, tlb::DISPID_IniFile, VarStr(config.string()));
    Put(control, tlb::DISPID_Caption, VarStr("Wrenbench"));
    Put(control, tlb::DISPID_MachineDLL, VarStr((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string()));
    // Mode comes after MachineDLL, because the control ignores it until a machine is loaded.
    Put(control, tlb::DISPID_Mode, VarI4(tlb::mtAll));

    const int result = app.exec();
    // The control is released while the application and window still exist, and before the sink,
    // so that its last events can still be logged.
    control->Release();
    sink->Release();
    return result;
}
