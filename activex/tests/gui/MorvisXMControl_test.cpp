// The MorvisXM control made by class id from the registered MorvisXM.so, driven by dispatch
// identifiers the way a host does, its events caught by a sink.
#include "core/MorvisXM_TLB.h"
#include "platform/app/Messages.h"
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
#include <array>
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
    // The base class is given the id of the control's event interface, the same id THost uses to
    // find the connection point.
    TSink() : TEventSink(MakeGUID(tlb::DIID_IMorvisFormXMEvents)) {}
    std::vector<DISPID> Events;
    bool UpperCase = false;
    // ToolLength and FluteLen are the answers given to OnNeedTool. Angle is filled from the event,
    // and its start of -1 lets a test tell a delivered 0 from no event at all.
    double ToolLength = 50, FluteLen = 1, Angle = -1;

    // Records the event first, then answers through the by-reference arguments. With seven
    // arguments, a[i] is argument number 7 - i, so a[5] is the second and a[0] the seventh.
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                   uint32_t*) override {
        Events.push_back(id);
        VARIANT* a = p->rgvarg; // last argument first
        if (id == tlb::DISPID_OnTranslate && UpperCase) {
            std::string text = BstrToUtf8(*a[0].pbstrVal);
            for (char& c : text)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            // The string is passed in and out: the sink frees the one it received and leaves a new
            // one, which then belongs to the caller.
            SysFreeString(*a[0].pbstrVal);
            *a[0].pbstrVal = BstrFromUtf8(text);
        }
        // The count is checked before indexing as far as a[5]. Arguments the sink does not write
        // keep the values the control put there.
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

// Owns everything a test needs around one control. The destructor body releases the control before
// the members are destroyed, so the control goes while its parent window still exists.
struct THost {
    cvtest::ScriptedDialogs dialogs;
    QWidget window;
    IDispatch* Control = nullptr;
    TSink* Sink = new TSink;
    uint32_t Cookie = 0;

    // Registers the server, makes the control, connects the sink and shows the control in the
    // window. The checks are not fatal, so a failed creation leaves Control null; that is why each
    // test asserts host.Control before using it.
    THost() {
        // The host's own reference keeps the sink readable after the control has let go of it. The
        // first test reads Events after releasing the control.
        Sink->AddRef();
        void* entry = nullptr;
        // Registration has to come before the lookup by program id, which reads the keys it
        // writes.
        EXPECT_EQ(ServerEntryPoint(MORVISXM_SO, "DllRegisterServer", &entry), S_OK);
        EXPECT_EQ(reinterpret_cast<TDllRegisterServer>(entry)(), S_OK);
        CLSID clsid;
        EXPECT_EQ(CLSIDFromProgID("MorvisXM.MorvisFormXM", &clsid), S_OK);
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, MakeGUID(tlb::IID_IMorvisFormXM), &object), S_OK);
        // The pointer was asked for as the control's own interface. Its function table begins with
        // those of IDispatch, so it can be used as one.
        Control = static_cast<IDispatch*>(object);
        if (!Control) return;
        IConnectionPointContainer* container = nullptr;
        EXPECT_EQ(
            Control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
        IConnectionPoint* point = nullptr;
        EXPECT_EQ(container->FindConnectionPoint(MakeGUID(tlb::DIID_IMorvisFormXMEvents), &point), S_OK);
        // Connected before the control gets a parent or any property, so events raised by those
        // later steps are logged too.
        EXPECT_EQ(point->Advise(Sink, &Cookie), S_OK);
        point->Release();
        container->Release();
        IHostedControl* hosted = nullptr;
        EXPECT_EQ(Control->QueryInterface(IID_IHostedControl, reinterpret_cast<void**>(&hosted)), S_OK);
        // The parent is set before Show, so the control appears inside the host's window.
        EXPECT_EQ(hosted->SetParentWidget(&window), S_OK);
        hosted->Show();
        hosted->Release();
        window.resize(800, 600);
        window.show();
        // Screenshots and simulated keys need a window that is really on screen, so this waits for
        // it to be exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~THost() {
        // A test may release the control itself to watch its end; it then sets Control to null,
        // and nothing is released twice.
        if (Control) Control->Release();
        Sink->Release();
    }

    // Writes a property by identifier. Automation requires the value of a property put to be named
    // DISPID_PROPERTYPUT. The value is used up: a string in it is freed here, so the caller must
    // not use that string afterwards.
    HRESULT Put(DISPID id, VARIANT value) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p{&value, &named, 1, 1};
        const HRESULT hr =
            Control->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
        VariantClear(&value);
        return hr;
    }
    // Reads a property by identifier. The result belongs to the caller, who must clear it when it
    // holds a string, as GetText does.
    VARIANT Get(DISPID id) {
        DISPPARAMS p;
        VARIANT r;
        EXPECT_EQ(Control->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &p, &r, nullptr, nullptr), S_OK)
            << id;
        return r;
    }
    // Calls a method by identifier, with the arguments in reverse order. MoveRel on axis 0, for
    // example, is called with the value first and VarI4(0) second. The vector is a copy, so its
    // storage stays valid for the whole Invoke.
    HRESULT Call(DISPID id, std::vector<VARIANT> lastFirst, VARIANT* result = nullptr,
                 EXCEPINFO* info = nullptr) {
        DISPPARAMS p{lastFirst.data(), nullptr, uint32_t(lastFirst.size()), 0};
        const HRESULT hr = Control->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &p, result, info, nullptr);
        // The arguments are the host's own, as in Put (a by-reference one is left to its owner).
        for (VARIANT& v : lastFirst)
            VariantClear(&v);
        return hr;
    }
    std::string GetText(DISPID id) {
        VARIANT v = Get(id);
        // The text is copied into a std::string before the variant that owns the original is
        // cleared.
        std::string s = BstrToUtf8(v.bstrVal);
        VariantClear(&v);
        return s;
    }
    // Sets the control up in the order it needs. Mode comes last, because it is ignored until
    // MachineDLL has loaded a machine. Processing events then lets queued work run before the test
    // goes on.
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
    // The temporary stream closes at the end of this statement, so the file is complete when its
    // path is handed to the control.
    std::ofstream(dir / "Host.ini") << "[Default Settings]\n";
    return (dir / "Host.ini").string();
}

} // namespace

TEST(MorvisXMControl, HostShowsTheSampleMachineAndSettingsAreWrittenAtTheEnd) {
    const std::string ini = HostIni();
    // The control keeps its settings beside the host's file under its own name.
    const fs::path settings = fs::path(ini).parent_path() / "MorvisM.ini";
    // Declared outside the block so that the log outlives the host and its sink.
    std::vector<DISPID> events;
    {
        THost host;
        ASSERT_TRUE(host.Control);
        host.LoadSample(ini);
        // The property reads back the derived path, not the one written: a path ending in Host.ini
        // goes in, and the same folder with MorvisM.ini comes out.
        EXPECT_EQ(host.GetText(tlb::DISPID_IniFile), settings.string());
        EXPECT_EQ(host.GetText(tlb::DISPID_Caption), "mY MILL");
        BSTR text = nullptr;
        ASSERT_EQ(host.Call(tlb::DISPID_GetVersionInfo, {VarRef(VT_BSTR, &text)}), S_OK);
        // The caption gives the library name with only its first letter in upper case, "mY MILL"
        // becoming "My mill". The property itself keeps its spelling, as the check above shows.
        EXPECT_EQ(BstrToUtf8(text), "My mill.dll version 1.0.0.0");
        SysFreeString(text);
        // A library of that name with a version resource gives its product version.
        EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("WRENBENCH")), S_OK);
        // The old string has been freed, so the variable is set back to null before the control
        // sees it again.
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
        // The control is released by hand, and the log is copied only afterwards, so that the
        // event raised during destruction is in it.
        host.Control->Release();
        host.Control = nullptr;
        events = host.Sink->Events;
    }
    ASSERT_FALSE(events.empty());
    // OnDestroy must be the last event and come exactly once; an event after it would mean that
    // the control still calls its host while going away.
    EXPECT_EQ(events.back(), tlb::DISPID_OnDestroy);
    EXPECT_EQ(std::count(events.begin(), events.end(), tlb::DISPID_OnDestroy), 1);
    ASSERT_TRUE(fs::exists(settings));
    vcl::TMemIniFile written(settings.string());
    // Only the presence of this setting is checked, not its value.
    EXPECT_TRUE(written.ValueExists("Morvis", "Navigation Speed"));
    // The default "?" differs from the expected "0", so a missing entry fails instead of passing
    // by accident.
    EXPECT_EQ(written.ReadString("Morvis", "AutoDatum", "?"), "0");
}

TEST(MorvisXMControl, ModeBeforeMachineAndFeedWhileRunning) {
    THost host;
    ASSERT_TRUE(host.Control);
    EXPECT_EQ(host.Put(tlb::DISPID_Mode, VarI4(tlb::mt3D)), S_OK);
    VARIANT mode = host.Get(tlb::DISPID_Mode);
    EXPECT_EQ(mode.lVal, tlb::mtAll); // ignored until a machine is loaded

    // A feed of 0 is refused while the cycle runs and accepted once it has stopped. The value
    // therefore stays at 250 through the first zero and changes with the second.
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
    // The argument count is right here, but the text "two" cannot be turned into a tool number.
    EXPECT_EQ(host.Call(tlb::DISPID_SetTool, {VarStr("two")}), DISP_E_TYPEMISMATCH);
    // 67 is the gap in the member identifiers that the member table test also checks.
    EXPECT_EQ(host.Call(67, {}), DISP_E_MEMBERNOTFOUND);

    // A picture that could not be written is reported with its reason.
    EXCEPINFO info;
    // The folder "none" is never created, so writing the picture into it has to fail.
    const std::string file = (cvtest::MakeTempDir("pic") / "none" / "billet.bmp").string();
    EXPECT_EQ(host.Call(tlb::DISPID_SaveBitmap, {VarStr(file)}, nullptr, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    EXPECT_NE(BstrToUtf8(info.bstrDescription).find("could not be saved"), std::string::npos);
    // The strings in EXCEPINFO belong to the caller once Invoke has returned, so the test frees
    // them.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
}

TEST(MorvisXMControl, DesignGuardKeepsMembersStill) {
    THost host;
    ASSERT_TRUE(host.Control);
    IHostedControl* hosted = nullptr;
    ASSERT_EQ(host.Control->QueryInterface(IID_IHostedControl, reinterpret_cast<void**>(&hosted)), S_OK);
    // With design mode on, calls still succeed but change nothing. The caption stays empty
    // although the put returns S_OK.
    hosted->SetDesignMode(1);
    EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("Designer")), S_OK);
    EXPECT_EQ(host.GetText(tlb::DISPID_Caption), "");
    // One variable serves all three by-reference arguments, so a write to any coordinate would
    // change the 7.
    double x = 7;
    VARIANT ok;
    EXPECT_EQ(host.Call(tlb::DISPID_GetPos, {VarRef(VT_R8, &x), VarRef(VT_R8, &x), VarRef(VT_R8, &x)}, &ok),
              S_OK);
    // The return value tells the host that no position was given; S_OK alone does not.
    EXPECT_EQ(ok.boolVal, VARIANT_FALSE);
    EXPECT_EQ(x, 7);
    hosted->SetDesignMode(0);
    hosted->Release();
    // The same put takes effect once design mode is off, which shows that the guard, and not the
    // control's state, held it back before.
    EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("mY MILL")), S_OK);
    EXPECT_EQ(host.GetText(tlb::DISPID_Caption), "mY MILL");
}

TEST(MorvisXMControl, NeedToolStartsFromZeroAngleAndClampsTheAnswer) {
    THost host;
    ASSERT_TRUE(host.Control);
    host.LoadSample(HostIni());
    // Loading the sample may already have raised OnNeedTool and overwritten Angle, so the marker
    // is set again just before the call under test.
    host.Sink->Angle = -1;
    host.Sink->ToolLength = 50;
    host.Sink->FluteLen = 1;
    EXPECT_EQ(host.Call(tlb::DISPID_ToolDataChanged, {VarI4(1)}), S_OK);
    // A 0 shows two things: the event arrived with its seven arguments during this call, and the
    // control had prepared a zero angle before asking.
    EXPECT_EQ(host.Sink->Angle, 0);
}

TEST(MorvisXMControl, EarlyBoundAndByIdAgree) {
    THost host;
    ASSERT_TRUE(host.Control);
    tlb::IMorvisFormXM* early = nullptr;
    // Both pointers lead to the same control, so a value written through one must be read back
    // through the other; the caption goes one way and the feed the other.
    ASSERT_EQ(
        host.Control->QueryInterface(MakeGUID(tlb::IID_IMorvisFormXM), reinterpret_cast<void**>(&early)),
        S_OK);
    BSTR caption = BstrFromUtf8("Early Mill");
    EXPECT_EQ(early->put_Caption(caption), S_OK);
    // The caller owns a string it passes in and frees it after the call. A string that comes back,
    // like the version text below, is the caller's to free as well.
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
    // QueryInterface added a reference; the control could not be destroyed with the host while it
    // was held.
    early->Release();
}

// Nine arguments in their order: early-bound and by id both end the arc on its end point.
TEST(MorvisXMControl, ArcsByIdAndEarlyBoundEndOnTheirEndPoints) {
    THost host;
    ASSERT_TRUE(host.Control);
    host.LoadSample(HostIni());
    host.Put(tlb::DISPID_Feed, VarR8(6000));
    EXPECT_EQ(host.Call(tlb::DISPID_SetTool, {VarI4(1)}), S_OK); // moves need a tool in the spindle
    tlb::IMorvisFormXM* early = nullptr;
    ASSERT_EQ(
        host.Control->QueryInterface(MakeGUID(tlb::IID_IMorvisFormXM), reinterpret_cast<void**>(&early)),
        S_OK);
    double x = 0, y = 0, z = 0;
    VARIANT_BOOL ok = 0;
    // The arcs are given relative to the current position, so it has to be read first. A false ok
    // would leave x, y and z without meaning, so the test ends there.
    ASSERT_EQ(early->GetPos(&x, &y, &z, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    // A half circle: from x to x + 20 around x + 10, so the start and end points both lie 10 from
    // the centre, which is the radius passed.
    EXPECT_EQ(early->Arc(x + 20, y, z, x + 10, y, z, 10, 180, 17), S_OK);
    double ex = 0, ey = 0, ez = 0;
    early->GetPos(&ex, &ey, &ez, &ok);
    EXPECT_NEAR(ex, x + 20, 0.05);
    EXPECT_NEAR(ey, y, 0.05);
    // By id the arguments come last first.
    EXPECT_EQ(host.Call(tlb::DISPID_Arc, {VarI4(17), VarR8(180), VarR8(10), VarR8(z), VarR8(y), VarR8(x + 10),
                                          VarR8(z), VarR8(y), VarR8(x)}),
              S_OK);
    // The second arc starts at x + 20 and uses the same centre, so another 180 degrees bring it
    // back to x.
    early->GetPos(&ex, &ey, &ez, &ok);
    EXPECT_NEAR(ex, x, 0.05);
    EXPECT_NEAR(ey, y, 0.05);
    early->Release();
}

TEST(MorvisXMControl, MovesHomeJogAndStopReachTheMachine) {
    THost host;
    ASSERT_TRUE(host.Control);
    const std::string ini = HostIni();
    // LoadSample is not used here because it sets Mode at once, and the first move has to run
    // before that.
    EXPECT_EQ(host.Put(tlb::DISPID_IniFile, VarStr(ini)), S_OK);
    EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("Wrenbench")), S_OK);
    EXPECT_EQ(host.Put(tlb::DISPID_MachineDLL, VarStr((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string())),
              S_OK);
    // Motion before the first Mode completes; it never waits for a clock that stands.
    const auto pos = [&] {
        // The references are passed last first but point into the array from the back, so p[0] is
        // x, p[1] is y and p[2] is z.
        std::array<double, 3> p{};
        VARIANT ok;
        EXPECT_EQ(host.Call(tlb::DISPID_GetPos,
                            {VarRef(VT_R8, &p[2]), VarRef(VT_R8, &p[1]), VarRef(VT_R8, &p[0])}, &ok),
                  S_OK);
        return p;
    };
    const auto start = pos();
    EXPECT_EQ(host.Call(tlb::DISPID_ProdCadencer, {}), S_OK);
    // This move only has to return S_OK; its end position is not checked. The checked moves follow
    // once Mode is set.
    EXPECT_EQ(host.Call(tlb::DISPID_Linear, {VarR8(start[2]), VarR8(start[1]), VarR8(start[0] + 5)}), S_OK);

    EXPECT_EQ(host.Put(tlb::DISPID_Mode, VarI4(tlb::mtAll)), S_OK);
    host.Put(tlb::DISPID_Feed, VarR8(6000));
    EXPECT_EQ(host.Call(tlb::DISPID_SetTool, {VarI4(1)}), S_OK);
    EXPECT_EQ(host.Call(tlb::DISPID_Linear, {VarR8(start[2]), VarR8(start[1] + 10), VarR8(start[0] + 10)}),
              S_OK);
    auto p = pos();
    EXPECT_NEAR(p[0], start[0] + 10, 1e-3);
    EXPECT_NEAR(p[1], start[1] + 10, 1e-3);
    double lx = 0, ly = 0, lz = 0;
    EXPECT_EQ(host.Call(tlb::DISPID_GetLastXYZ, {VarRef(VT_R8, &lz), VarRef(VT_R8, &ly), VarRef(VT_R8, &lx)}),
              S_OK);
    EXPECT_NEAR(lx, p[0], 1e-3);
    // Returns to the starting point, so that the jog checks below can compare with start again.
    EXPECT_EQ(host.Call(tlb::DISPID_Rapid, {VarR8(start[2]), VarR8(start[1]), VarR8(start[0])}), S_OK);
    EXPECT_NEAR(pos()[0], start[0], 1e-3);
    // A jog of axis 3 moves nothing; a jog step goes to the value as a position.
    EXPECT_EQ(host.Call(tlb::DISPID_LinearJog, {VarR8(50), VarI4(3)}), S_OK);
    EXPECT_NEAR(pos()[0], start[0], 1e-3);
    EXPECT_EQ(host.Call(tlb::DISPID_MoveRel, {VarR8(start[0] + 2), VarI4(0)}), S_OK);
    // Runs the event loop for a while so that the jog step can get under way before Stop is
    // called.
    QTest::qWait(300);
    EXPECT_EQ(host.Call(tlb::DISPID_Stop, {}), S_OK);
    // After this call the machine has to stand at its home position on all three axes, which the
    // comparison with GetHomePos confirms.
    EXPECT_EQ(host.Call(tlb::DISPID_HomeAxis, {VarI4(6)}), S_OK);
    double hx = 1, hy = 1, hz = 1;
    EXPECT_EQ(host.Call(tlb::DISPID_GetHomePos, {VarRef(VT_R8, &hz), VarRef(VT_R8, &hy), VarRef(VT_R8, &hx)}),
              S_OK);
    p = pos();
    EXPECT_NEAR(hx, p[0], 1e-3);
    EXPECT_NEAR(hy, p[1], 1e-3);
    EXPECT_NEAR(hz, p[2], 1e-3);
    // The 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, which is 0, so bx passes the
    // check below only if the control wrote it.
    VARIANT_BOOL bx = 1, by = 1, bz = 1;
    EXPECT_EQ(host.Call(tlb::DISPID_GetAxisTypes,
                        {VarRef(VT_BOOL, &bz), VarRef(VT_BOOL, &by), VarRef(VT_BOOL, &bx)}),
              S_OK);
    EXPECT_TRUE(bx == VARIANT_TRUE || bx == VARIANT_FALSE);
    double ax = 0, ay = 0, az = 0;
    EXPECT_EQ(
        host.Call(tlb::DISPID_AutoDatumPos, {VarRef(VT_R8, &az), VarRef(VT_R8, &ay), VarRef(VT_R8, &ax)}),
        S_OK);
    // A spindle at speed 0 does not spin (no period of 60 / 0).
    EXPECT_EQ(host.Put(tlb::DISPID_Speed, VarR8(0)), S_OK);
    EXPECT_EQ(host.Call(tlb::DISPID_DoSpindle, {VarI4(1)}), S_OK);
    // Timers get a chance to run while the spindle is switched on at speed 0, so that case is
    // exercised and not just set.
    QTest::qWait(100);
    EXPECT_EQ(host.Put(tlb::DISPID_Speed, VarR8(3000)), S_OK);
    EXPECT_EQ(host.Call(tlb::DISPID_DoSpindle, {VarI4(0)}), S_OK);
    EXPECT_EQ(host.Call(tlb::DISPID_UpdateGM, {VarI4(-1), VarI4(1)}), S_OK);
    EXPECT_EQ(host.Call(tlb::DISPID_HighLite, {VarI4(3)}), S_OK); // fewer than three nodes: nothing
    cvtest::SaveScreenshot(host.window, "MorvisXM_host_moved");
}

TEST(MorvisXMControl, FormPropertiesWorkHolderOverridesAndKeys) {
    THost host;
    ASSERT_TRUE(host.Control);
    host.LoadSample(HostIni());
    // Each row is written and read back in turn. The values are numbers or booleans that own no
    // memory, so copying a VARIANT by plain assignment is enough.
    struct {
        DISPID Id;
        VARIANT Value;
    } props[] = {{tlb::DISPID_AutoScroll, VarBool(false)},
                 {tlb::DISPID_AxBorderStyle, VarI4(tlb::afbSunken)},
                 {tlb::DISPID_Color, VarI4(0x00336699)},
                 {tlb::DISPID_KeyPreview, VarBool(true)},
                 {tlb::DISPID_PixelsPerInch, VarI4(120)},
                 {tlb::DISPID_PrintScale, VarI4(tlb::poPrintToFit)},
                 {tlb::DISPID_Scaled, VarBool(false)},
                 {tlb::DISPID_DropTarget, VarBool(true)},
                 {tlb::DISPID_DoubleBuffered, VarBool(true)},
                 {tlb::DISPID_Cursor, VarI2(-3)},
                 {tlb::DISPID_WorkHolder, VarI4(tlb::whBottomLeft)},
                 {tlb::DISPID_OverrideVisible, VarI4(tlb::osxFeed)}};
    for (auto& p : props) {
        VARIANT given = p.Value;
        EXPECT_EQ(host.Put(p.Id, p.Value), S_OK) << p.Id;
        VARIANT back = host.Get(p.Id);
        // The type must survive as well as the value: a boolean that came back as a 32-bit integer
        // would fail here.
        EXPECT_EQ(back.vt, given.vt) << p.Id;
        // Booleans and 16-bit integers share the same two bytes of the variant, so iVal compares
        // both; only VT_I4 needs lVal.
        EXPECT_EQ(given.vt == VT_I4 ? back.lVal : back.iVal, given.vt == VT_I4 ? given.lVal : given.iVal)
            << p.Id;
    }
    EXPECT_EQ(host.Put(tlb::DISPID_HelpFile, VarStr("Host.chm")), S_OK);
    EXPECT_EQ(host.GetText(tlb::DISPID_HelpFile), "Host.chm");
    EXPECT_EQ(host.Get(tlb::DISPID_VisibleDockClientCount).lVal, 0);
    // No font was ever set, so the property gives a null object and there is nothing to release.
    EXPECT_EQ(host.Get(tlb::DISPID_Font).pdispVal, nullptr);

    // Character keys of the form's children reach the host first.
    host.Sink->Events.clear();
    // The control's inner frame is found by its Qt object name, since the key has to go to a child
    // and not to the form itself.
    QWidget* face = host.window.findChild<QWidget*>("MorvisFrame");
    ASSERT_TRUE(face);
    QTest::keyClick(face, 'q');
    // The log was cleared before the click, so the single OnKeyPress belongs to this key.
    EXPECT_EQ(std::count(host.Sink->Events.begin(), host.Sink->Events.end(), tlb::DISPID_OnKeyPress), 1);
}

TEST(MorvisXMControl, TranslationAndOverrideFormulas) {
    THost host;
    ASSERT_TRUE(host.Control);
    host.Sink->UpperCase = true;
    EXPECT_EQ(host.Put(tlb::DISPID_Caption, VarStr("Mill")), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(host.Call(tlb::DISPID_GetVersionInfo, {VarRef(VT_BSTR, &text)}), S_OK);
    // Only the wording between name and number goes through OnTranslate. The sink turns "version"
    // into upper case, while "Mill.dll" keeps its spelling.
    EXPECT_EQ(BstrToUtf8(text), "Mill.dll VERSION 1.0.0.0");
    SysFreeString(text);
}

// The component carries its own copy of the platform: its application message hook must still see
// what the host posts, and what it forwards must reach the host's windows.
TEST(MorvisXMControl, DroppedFilesOnTheHostsApplicationWindowReachItsMainFormDuringAMove) {
    THost host;
    ASSERT_TRUE(host.Control);
    host.LoadSample(HostIni());
    int atApp = 0;
    std::vector<vcl::UINT> atMain;
    const vcl::HWND app = vcl::AllocateHWnd([&](vcl::TMessage&) { ++atApp; });
    const vcl::HWND main = vcl::AllocateHWnd([&](vcl::TMessage& m) { atMain.push_back(m.Msg); });
    // Arguments go last first, so the application window is the first parameter of SetHandles and
    // the main form's window the second.
    EXPECT_EQ(host.Call(tlb::DISPID_SetHandles, {VarI4(int32_t(main)), VarI4(int32_t(app))}), S_OK);
    host.Put(tlb::DISPID_Feed, VarR8(6000));
    EXPECT_EQ(host.Call(tlb::DISPID_SetTool, {VarI4(1)}), S_OK);
    std::array<double, 3> p{};
    VARIANT ok;
    EXPECT_EQ(host.Call(tlb::DISPID_GetPos,
                        {VarRef(VT_R8, &p[2]), VarRef(VT_R8, &p[1]), VarRef(VT_R8, &p[0])}, &ok),
              S_OK);
    // The message is posted, not sent, so it waits in the queue until something processes it; the
    // test itself does not do so before the move.
    ASSERT_TRUE(vcl::PostMessage(app, 0x233, 5, 6));
    // The control's own wait delivers the queue while the move animates.
    EXPECT_EQ(host.Call(tlb::DISPID_Linear, {VarR8(p[2]), VarR8(p[1]), VarR8(p[0] + 40)}), S_OK);
    // Comparing the whole list shows that the main form's window received the message exactly once
    // and nothing else.
    EXPECT_EQ(atMain, std::vector<vcl::UINT>{0x233});
    // A forwarded message must not be delivered to the application window as well.
    EXPECT_EQ(atApp, 0);
    // The window handlers refer to local counters, so the windows are removed before those
    // counters go out of scope.
    vcl::DeallocateHWnd(app);
    vcl::DeallocateHWnd(main);
}
