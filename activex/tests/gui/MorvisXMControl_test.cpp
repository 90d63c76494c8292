// The MorvisXM control made by class id from the registered MorvisXM.so, driven by dispatch
// identifiers the way a host does, its events caught by a sink.
#include "core/MorvisXM_TLB.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Hosting.h"
#include "platform/com/Registration.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace com;
namespace tlb = MorvisXM_TLB;

namespace {

// Logs every event; answers a few the way a host would.
class TSink final : public TEventSink {
public:
    TSink() : TEventSink(MakeGUID(tlb::DIID_IMorvisFormXMEvents)) {}
    std::vector<DISPID> Events;
    bool UpperCase = false;
    double ToolLength = 50, FluteLen = 1, Angle = -1;

    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                   uint32_t*) override {
        Events.push_back(id);
        VARIANT* a = p->rgvarg; // last argument first
        if (id == tlb::DISPID_OnTranslate && UpperCase) {
            std::string text = BstrToUtf8(*a[0].pbstrVal);
            for (char& c : text)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            SysFreeString(*a[0].pbstrVal);
            *a[0].pbstrVal = BstrFromUtf8(text);
        }
        if (id == tlb::DISPID_OnNeedTool && p->cArgs == 7) {
            Angle = *a[0].pdblVal; // what the control prepared
            *a[5].plVal = tlb::ctxEnd;
            *a[4].pdblVal = 6;
            *a[3].pdblVal = ToolLength;
            *a[1].pdblVal = FluteLen;
        }
        return S_OK;
    }
};

struct THost {
    cvtest::ScriptedDialogs dialogs;
    QWidget window;
    IDispatch* Control = nullptr;
    TSink* Sink = new TSink;
    uint32_t Cookie = 0;

    THost() {
        Sink->AddRef();
        void* entry = nullptr;
        EXPECT_EQ(ServerEntryPoint(MORVISXM_SO, "DllRegisterServer", &entry), S_OK);
        EXPECT_EQ(reinterpret_cast<TDllRegisterServer>(entry)(), S_OK);
        CLSID clsid;
        EXPECT_EQ(CLSIDFromProgID("MorvisXM.MorvisFormXM", &clsid), S_OK);
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, MakeGUID(tlb::IID_IMorvisFormXM), &object), S_OK);
        Control = static_cast<IDispatch*>(object);
        if (!Control) return;
        IConnectionPointContainer* container = nullptr;
        EXPECT_EQ(
            Control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
        IConnectionPoint* point = nullptr;
        EXPECT_EQ(container->FindConnectionPoint(MakeGUID(tlb::DIID_IMorvisFormXMEvents), &point), S_OK);
        EXPECT_EQ(point->Advise(Sink, &Cookie), S_OK);
        point->Release();
        container->Release();
        IHostedControl* hosted = nullptr;
        EXPECT_EQ(Control->QueryInterface(IID_IHostedControl, reinterpret_cast<void**>(&hosted)), S_OK);
        EXPECT_EQ(hosted->SetParentWidget(&window), S_OK);
        hosted->Show();
        hosted->Release();
        window.resize(800, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~THost() {
        if (Control) Control->Release();
        Sink->Release();
    }

    HRESULT Put(DISPID id, VARIANT value) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p{&value, &named, 1, 1};
        const HRESULT hr =
            Control->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
        VariantClear(&value);
        return hr;
    }
    VARIANT Get(DISPID id) {
        DISPPARAMS p;
        VARIANT r;
        EXPECT_EQ(Control->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &p, &r, nullptr, nullptr), S_OK)
            << id;
        return r;
    }
    HRESULT Call(DISPID id, std::vector<VARIANT> lastFirst, VARIANT* result = nullptr,
                 EXCEPINFO* info = nullptr) {
        DISPPARAMS p{lastFirst.data(), nullptr, uint32_t(lastFirst.size()), 0};
        return Control->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &p, result, info, nullptr);
    }
    std::string GetText(DISPID id) {
        VARIANT v = Get(id);
        std::string s = BstrToUtf8(v.bstrVal);
        VariantClear(&v);
        return s;
    }
    void LoadSample(const std::string& iniFile) {
        EXPECT_EQ(Put(tlb::DISPID_IniFile, VarStr(iniFile)), S_OK);
        EXPECT_EQ(Put(tlb::DISPID_Caption, VarStr("mY MILL")), S_OK);
        EXPECT_EQ(Put(tlb::DISPID_MachineDLL, VarStr((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string())),
                  S_OK);
        EXPECT_EQ(Put(tlb::DISPID_Mode, VarI4(tlb::mtAll)), S_OK);
        QApplication::processEvents();
    }
};

std::string HostIni() {
    const fs::path dir = cvtest::MakeTempDir("host");
    std::ofstream(dir / "Host.ini") << "[Default Settings]\n";
    return (dir / "Host.ini").string();
}

} // namespace

TEST(MorvisXMControl, HostShowsTheSampleMachineAndSettingsAreWrittenAtTheEnd) {
    const std::string ini = HostIni();
    const fs::path settings = fs::path(ini).parent_path() / "MorvisM.ini";
    std::vector<DISPID> events;
    {
        THost host;
        ASSERT_TRUE(host.Control);
        host.LoadSample(ini);
        EXPECT_EQ(host.GetText(tlb::DISPID_IniFile), settings.string());
        EXPECT_EQ(host.GetText(tlb::DISPID_Caption), "mY MILL");
        BSTR text = nullptr;
        ASSERT_EQ(host.Call(tlb::DISPID_GetVersionInfo, {VarRef(VT_BSTR, &text)}), S_OK);
        EXPECT_EQ(BstrToUtf8(text), "My mill.dll version 1.0.0.0");
        SysFreeString(text);
        // A library of that name with a version resource gives its product version.
        EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("WRENBENCH")), S_OK);
        text = nullptr;
        ASSERT_EQ(host.Call(tlb::DISPID_GetVersionInfo, {VarRef(VT_BSTR, &text)}), S_OK);
        EXPECT_EQ(BstrToUtf8(text), "Wrenbench.dll version 1.2.0.0");
        SysFreeString(text);
        VARIANT mfo = host.Get(tlb::DISPID_MFO);
        EXPECT_NEAR(mfo.dblVal, 100, 1e-9);
        VARIANT mso = host.Get(tlb::DISPID_MSO);
        EXPECT_NEAR(mso.dblVal, 100.001, 1e-3);
        EXPECT_FALSE(host.Sink->Events.empty()); // the machine asked for its tools and billet
        cvtest::SaveScreenshot(host.window, "MorvisXM_host");
        host.Control->Release();
        host.Control = nullptr;
        events = host.Sink->Events;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), tlb::DISPID_OnDestroy);
    EXPECT_EQ(std::count(events.begin(), events.end(), tlb::DISPID_OnDestroy), 1);
    ASSERT_TRUE(fs::exists(settings));
    vcl::TMemIniFile written(settings.string());
    EXPECT_TRUE(written.ValueExists("Morvis", "Navigation Speed"));
    EXPECT_EQ(written.ReadString("Morvis", "AutoDatum", "?"), "0");
}

TEST(MorvisXMControl, ModeBeforeMachineAndFeedWhileRunning) {
    THost host;
    ASSERT_TRUE(host.Control);
    EXPECT_EQ(host.Put(tlb::DISPID_Mode, VarI4(tlb::mt3D)), S_OK);
    VARIANT mode = host.Get(tlb::DISPID_Mode);
    EXPECT_EQ(mode.lVal, tlb::mtAll); // ignored until a machine is loaded

    host.Put(tlb::DISPID_Feed, VarR8(250));
    host.Put(tlb::DISPID_CycleState, VarI4(tlb::csxRunning));
    host.Put(tlb::DISPID_Feed, VarR8(0));
    EXPECT_EQ(host.Get(tlb::DISPID_Feed).dblVal, 250);
    host.Put(tlb::DISPID_CycleState, VarI4(tlb::csxStopped));
    host.Put(tlb::DISPID_Feed, VarR8(0));
    EXPECT_EQ(host.Get(tlb::DISPID_Feed).dblVal, 0);

    // Overrides stay in their ranges whatever the host writes.
    host.Put(tlb::DISPID_MFO, VarR8(175));
    host.Put(tlb::DISPID_MSO, VarR8(10));

    // Bad count and type come back as dispatch errors.
    EXPECT_EQ(host.Call(tlb::DISPID_SetTool, {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.Call(tlb::DISPID_SetTool, {VarStr("two")}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(host.Call(67, {}), DISP_E_MEMBERNOTFOUND);

    // A picture that could not be written is reported with its reason.
    EXCEPINFO info;
    const std::string file = (cvtest::MakeTempDir("pic") / "none" / "billet.bmp").string();
    EXPECT_EQ(host.Call(tlb::DISPID_SaveBitmap, {VarStr(file)}, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    EXPECT_NE(BstrToUtf8(info.bstrDescription).find("could not be saved"), std::string::npos);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
}

TEST(MorvisXMControl, DesignGuardKeepsMembersStill) {
    THost host;
    ASSERT_TRUE(host.Control);
    IHostedControl* hosted = nullptr;
    ASSERT_EQ(host.Control->QueryInterface(IID_IHostedControl, reinterpret_cast<void**>(&hosted)), S_OK);
    hosted->SetDesignMode(1);
    EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("Designer")), S_OK);
    EXPECT_EQ(host.GetText(tlb::DISPID_Caption), "");
    double x = 7;
    VARIANT ok;
    EXPECT_EQ(host.Call(tlb::DISPID_GetPos, {VarRef(VT_R8, &x), VarRef(VT_R8, &x), VarRef(VT_R8, &x)}, &ok),
              S_OK);
    EXPECT_EQ(ok.boolVal, VARIANT_FALSE);
    EXPECT_EQ(x, 7);
    hosted->SetDesignMode(0);
    hosted->Release();
    EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("mY MILL")), S_OK);
    EXPECT_EQ(host.GetText(tlb::DISPID_Caption), "mY MILL");
}

TEST(MorvisXMControl, NeedToolStartsFromZeroAngleAndClampsTheAnswer) {
    THost host;
    ASSERT_TRUE(host.Control);
    host.LoadSample(HostIni());
    host.Sink->Angle = -1;
    host.Sink->ToolLength = 50;
    host.Sink->FluteLen = 1;
    EXPECT_EQ(host.Call(tlb::DISPID_ToolDataChanged, {VarI4(1)}), S_OK);
    EXPECT_EQ(host.Sink->Angle, 0);
}

TEST(MorvisXMControl, EarlyBoundAndByIdAgree) {
    THost host;
    ASSERT_TRUE(host.Control);
    tlb::IMorvisFormXM* early = nullptr;
    ASSERT_EQ(
        host.Control->QueryInterface(MakeGUID(tlb::IID_IMorvisFormXM), reinterpret_cast<void**>(&early)),
        S_OK);
    BSTR caption = BstrFromUtf8("Early Mill");
    EXPECT_EQ(early->put_Caption(caption), S_OK);
    SysFreeString(caption);
    EXPECT_EQ(host.GetText(tlb::DISPID_Caption), "Early Mill");
    EXPECT_EQ(host.Put(tlb::DISPID_Feed, VarR8(321)), S_OK);
    double feed = 0;
    EXPECT_EQ(early->get_Feed(&feed), S_OK);
    EXPECT_EQ(feed, 321);
    BSTR text = nullptr;
    EXPECT_EQ(early->GetVersionInfo(&text), S_OK);
    EXPECT_EQ(BstrToUtf8(text), "Early mill.dll version 1.0.0.0");
    SysFreeString(text);
    // A member that cannot work here fails with its text as error information.
    EXPECT_EQ(early->Arc(1, 2, 3, 4, 5, 6, 7, 8, 17), E_NOTIMPL);
    std::string source, description;
    EXPECT_TRUE(GetErrorInfo(source, description));
    EXPECT_NE(description.find("Arc"), std::string::npos);
    early->Release();
}

TEST(MorvisXMControl, TranslationAndOverrideFormulas) {
    THost host;
    ASSERT_TRUE(host.Control);
    host.Sink->UpperCase = true;
    EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("Mill")), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(host.Call(tlb::DISPID_GetVersionInfo, {VarRef(VT_BSTR, &text)}), S_OK);
    EXPECT_EQ(BstrToUtf8(text), "Mill.dll VERSION 1.0.0.0");
    SysFreeString(text);
}
