// A stand-in for the MorvisXM control behind the same interfaces (dual interface, widget hosting and
// the event connection point): it records every member called early-bound and every dispatch id
// put or got, keeps the mode, auto-datum and work-holder values and fires OnButtonChange on demand.
#pragma once

#include "core/MorvisXM_TLB.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Hosting.h"

#include <map>
#include <string>
#include <vector>

namespace cvtest {

// One object implements the control, its widget hosting and its event source, so a client can move
// between them with QueryInterface. Tests prepare the public fields, hand the object to the code
// under test, then read Calls or fire events back. The wording of an entry shows the route taken:
// "get_Mode" comes from the early-bound getter, "get" followed by a number from Invoke. Since the
// interfaces are abstract, each member needs an override even if it does nothing but record its
// name.
class TFakeMorvisXM final : public MorvisXM_TLB::IMorvisFormXM,
                            public com::IHostedControl,
                            public com::IConnectionPointContainer,
                            public com::TComObject {
public:
    TFakeMorvisXM();
    ~TFakeMorvisXM() override;

    // Members called early-bound ("MSelectBtn(8)") and dispatch ids put ("put 61=6") or got
    // ("get 54"), in order.
    std::vector<std::string> Calls;
    // Filled by the test and read by GetCameraPosHint; nothing here adds to it.
    std::map<int32_t, std::string> Hints; // camera-position names by index
    // Changed by a dispatch put or by direct assignment from a test. The early-bound put_Mode and
    // put_WorkHolder leave these two alone.
    int32_t Mode = 0, WorkHolder = 0;
    bool AutoDatum = false;
    // The last widget given to SetParentWidget, kept as a plain pointer without ownership. It
    // stays null until hosting begins, which lets a test check that the control was parented.
    QWidget* Parent = nullptr;
    // The last texts put through the early-bound setters, held as UTF-8. MachineDLL can also be
    // read back through its getter, whereas get_IniFile and get_Caption only record the call.
    std::string IniFile, Caption, MachineDLL;

    // Sends the button number as a single 32-bit integer argument. Firing leaves no entry in
    // Calls, so the trace holds just what the client did in response.
    void FireButtonChange(int32_t Button);
    // Any event, its arguments first to last.
    void Fire(int32_t Id, std::vector<com::VARIANT> Args);
    // Compares whole entries, not prefixes: after MSelectBtn(8), asking for "MSelectBtn" is false
    // and "MSelectBtn(8)" is true. It says nothing about order or repeats; compare Calls itself
    // for those.
    bool Called(const std::string& Entry) const;
    // Empties the trace only. Mode, Hints, the stored texts and any event connection carry over,
    // so a test can drop the start-up calls and check just the next step.
    void Clear() { Calls.clear(); }

    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    // All the inherited interfaces declare their own reference counting; this pair of overrides
    // sends them to the single count kept by the TComObject base.
    uint32_t AddRef() override { return DoAddRef(); }
    uint32_t Release() override { return DoRelease(); }
    // Reports zero, which agrees with GetTypeInfo being unimplemented: clients are told that there
    // is no type information to ask for.
    com::HRESULT GetTypeInfoCount(uint32_t* count) override;
    com::HRESULT GetTypeInfo(uint32_t, com::LCID, void**) override { return com::E_NOTIMPL; }
    // Names cannot be looked up, so late-bound callers must already know the numeric dispatch ids.
    com::HRESULT GetIDsOfNames(const com::IID&, com::OLECHAR**, uint32_t, com::LCID, com::DISPID*) override {
        return com::E_NOTIMPL;
    }
    // Knows three properties: Mode, WorkHolder and AutoDatum. Another id gives
    // DISP_E_MEMBERNOTFOUND and leaves no entry. A get with a null result is still recorded.
    com::HRESULT Invoke(com::DISPID id, const com::IID& iid, com::LCID lcid, uint16_t flags,
                        com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* info,
                        uint32_t* argErr) override;

    // Remembers the widget and records the call; no child widget is created.
    com::HRESULT SetParentWidget(QWidget* parent) override;
    com::HRESULT Show() override { return Log("Show"); }
    com::HRESULT Hide() override { return Log("Hide"); }
    // Succeeds without an entry, so switching design mode does not show up in the sequences that
    // tests compare.
    com::HRESULT SetDesignMode(int32_t) override { return com::S_OK; }

    com::HRESULT EnumConnectionPoints(void**) override { return com::E_NOTIMPL; }
    // Offers one connection point, the control's own event interface; other ids give
    // CONNECT_E_NOCONNECTION. The returned pointer carries a reference for the caller to release.
    com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override;

    // The returned string is newly made for each call and, by COM convention, belongs to the
    // caller, who frees it.
    com::HRESULT GetCameraPosHint(int32_t A1, com::BSTR* A2) override;
    // Translates the C++ bool into VARIANT_TRUE or VARIANT_FALSE, since COM's true is -1 rather
    // than 1.
    com::HRESULT get_AutoDatum(com::VARIANT_BOOL* Value) override;
    com::HRESULT get_Mode(int32_t* Value) override;
    com::HRESULT get_WorkHolder(int32_t* Value) override;
    com::HRESULT MSelectBtn(int32_t A1) override;
    com::HRESULT MSetCameraPos(int32_t A1, int32_t A2, int32_t A3, com::VARIANT_BOOL A4) override;
    // Keeps the text in IniFile, but the entry is just "put_IniFile"; check the field for the
    // value. The caption and machine setters work the same way.
    com::HRESULT put_IniFile(com::BSTR Value) override;
    com::HRESULT put_Caption(com::BSTR Value) override;
    com::HRESULT put_MachineDLL(com::BSTR Value) override;

    // Every other member only records its name.
    com::HRESULT get_Visible(com::VARIANT_BOOL*) override { return Log("get_Visible"); }
    com::HRESULT put_Visible(com::VARIANT_BOOL) override { return Log("put_Visible"); }
    // The getters in this group return S_OK without writing their output, so the caller's variable
    // keeps the value it had before the call.
    com::HRESULT get_AutoScroll(com::VARIANT_BOOL*) override { return Log("get_AutoScroll"); }
    com::HRESULT put_AutoScroll(com::VARIANT_BOOL) override { return Log("put_AutoScroll"); }
    com::HRESULT get_AutoSize(com::VARIANT_BOOL*) override { return Log("get_AutoSize"); }
    com::HRESULT put_AutoSize(com::VARIANT_BOOL) override { return Log("put_AutoSize"); }
    com::HRESULT get_AxBorderStyle(int32_t*) override { return Log("get_AxBorderStyle"); }
    com::HRESULT put_AxBorderStyle(int32_t) override { return Log("put_AxBorderStyle"); }
    com::HRESULT get_Caption(com::BSTR*) override { return Log("get_Caption"); }
    com::HRESULT get_Color(int32_t*) override { return Log("get_Color"); }
    com::HRESULT put_Color(int32_t) override { return Log("put_Color"); }
    // No font object is handed out and the pointer is not touched, so a caller that releases the
    // result must have set it to null first.
    com::HRESULT get_Font(com::IDispatch**) override { return Log("get_Font"); }
    com::HRESULT put_Font(com::IDispatch*) override { return Log("put_Font"); }
    com::HRESULT putref_Font(com::IDispatch*) override { return Log("putref_Font"); }
    com::HRESULT get_KeyPreview(com::VARIANT_BOOL*) override { return Log("get_KeyPreview"); }
    com::HRESULT put_KeyPreview(com::VARIANT_BOOL) override { return Log("put_KeyPreview"); }
    com::HRESULT get_PixelsPerInch(int32_t*) override { return Log("get_PixelsPerInch"); }
    com::HRESULT put_PixelsPerInch(int32_t) override { return Log("put_PixelsPerInch"); }
    com::HRESULT get_PrintScale(int32_t*) override { return Log("get_PrintScale"); }
    com::HRESULT put_PrintScale(int32_t) override { return Log("put_PrintScale"); }
    com::HRESULT get_Scaled(com::VARIANT_BOOL*) override { return Log("get_Scaled"); }
    com::HRESULT put_Scaled(com::VARIANT_BOOL) override { return Log("put_Scaled"); }
    com::HRESULT get_Active(com::VARIANT_BOOL*) override { return Log("get_Active"); }
    com::HRESULT get_DropTarget(com::VARIANT_BOOL*) override { return Log("get_DropTarget"); }
    com::HRESULT put_DropTarget(com::VARIANT_BOOL) override { return Log("put_DropTarget"); }
    com::HRESULT get_HelpFile(com::BSTR*) override { return Log("get_HelpFile"); }
    com::HRESULT put_HelpFile(com::BSTR) override { return Log("put_HelpFile"); }
    com::HRESULT get_DoubleBuffered(com::VARIANT_BOOL*) override { return Log("get_DoubleBuffered"); }
    com::HRESULT put_DoubleBuffered(com::VARIANT_BOOL) override { return Log("put_DoubleBuffered"); }
    com::HRESULT get_VisibleDockClientCount(int32_t*) override { return Log("get_VisibleDockClientCount"); }
    com::HRESULT get_Enabled(com::VARIANT_BOOL*) override { return Log("get_Enabled"); }
    com::HRESULT put_Enabled(com::VARIANT_BOOL) override { return Log("put_Enabled"); }
    com::HRESULT get_Cursor(int16_t*) override { return Log("get_Cursor"); }
    com::HRESULT put_Cursor(int16_t) override { return Log("put_Cursor"); }
    com::HRESULT get_MFO(double*) override { return Log("get_MFO"); }
    com::HRESULT put_MFO(double) override { return Log("put_MFO"); }
    com::HRESULT get_MSO(double*) override { return Log("get_MSO"); }
    com::HRESULT put_MSO(double) override { return Log("put_MSO"); }
    com::HRESULT get_Units(int32_t*) override { return Log("get_Units"); }
    com::HRESULT put_Units(int32_t) override { return Log("put_Units"); }
    com::HRESULT get_IniFile(com::BSTR*) override { return Log("get_IniFile"); }
    com::HRESULT get_MachineDLL(com::BSTR* Value) override;
    com::HRESULT get_GuardOpen(com::VARIANT_BOOL*) override { return Log("get_GuardOpen"); }
    com::HRESULT put_GuardOpen(com::VARIANT_BOOL) override { return Log("put_GuardOpen"); }
    com::HRESULT get_CycleState(int32_t*) override { return Log("get_CycleState"); }
    com::HRESULT put_CycleState(int32_t) override { return Log("put_CycleState"); }
    com::HRESULT get_Turbo(com::VARIANT_BOOL*) override { return Log("get_Turbo"); }
    com::HRESULT put_Turbo(com::VARIANT_BOOL) override { return Log("put_Turbo"); }
    com::HRESULT get_CurrentLineNumber(int32_t*) override { return Log("get_CurrentLineNumber"); }
    com::HRESULT put_CurrentLineNumber(int32_t) override { return Log("put_CurrentLineNumber"); }
    com::HRESULT get_Feed(double*) override { return Log("get_Feed"); }
    com::HRESULT put_Feed(double) override { return Log("put_Feed"); }
    com::HRESULT get_Speed(double*) override { return Log("get_Speed"); }
    com::HRESULT put_Speed(double) override { return Log("put_Speed"); }
    // Leaves the Mode field unchanged: after put_Mode(6) on a new object, get_Mode still gives 0.
    // A test that needs the value to stick assigns the field or goes through Invoke.
    com::HRESULT put_Mode(int32_t) override { return Log("put_Mode"); }
    com::HRESULT put_AutoDatum(com::VARIANT_BOOL) override { return Log("put_AutoDatum"); }
    com::HRESULT get_OptionBtns(com::VARIANT_BOOL*) override { return Log("get_OptionBtns"); }
    com::HRESULT put_OptionBtns(com::VARIANT_BOOL) override { return Log("put_OptionBtns"); }
    com::HRESULT DoSpindle(int32_t) override { return Log("DoSpindle"); }
    com::HRESULT GetVersionInfo(com::BSTR*) override { return Log("GetVersionInfo"); }
    com::HRESULT SetTool(int32_t) override { return Log("SetTool"); }
    // The coordinates and the flag are not filled in; what the caller put there beforehand is what
    // it reads afterwards.
    com::HRESULT GetPos(double*, double*, double*, com::VARIANT_BOOL*) override { return Log("GetPos"); }
    com::HRESULT Stop() override { return Log("Stop"); }
    com::HRESULT ShowDatum() override { return Log("ShowDatum"); }
    com::HRESULT LinearJog(int32_t, double) override { return Log("LinearJog"); }
    com::HRESULT MoveRel(int32_t, double) override { return Log("MoveRel"); }
    // Unlike Rapid and Arc below, records its coordinates, joined by commas without spaces, so
    // tests can check where a linear move went.
    com::HRESULT Linear(double X, double Y, double Z) override;
    com::HRESULT Rapid(double, double, double) override { return Log("Rapid"); }
    com::HRESULT Arc(double, double, double, double, double, double, double, double, int32_t) override {
        return Log("Arc");
    }
    com::HRESULT HomeAxis(int32_t) override { return Log("HomeAxis"); }
    com::HRESULT GetLastXYZ(double*, double*, double*) override { return Log("GetLastXYZ"); }
    com::HRESULT GetHomePos(double*, double*, double*) override { return Log("GetHomePos"); }
    com::HRESULT ResetBillet() override { return Log("ResetBillet"); }
    // Leaves the answer to whatever the caller had initialised the flag with.
    com::HRESULT Safe(com::VARIANT_BOOL*) override { return Log("Safe"); }
    com::HRESULT ToolDataChanged(int32_t) override { return Log("ToolDataChanged"); }
    com::HRESULT GetAxisTypes(com::VARIANT_BOOL*, com::VARIANT_BOOL*, com::VARIANT_BOOL*) override {
        return Log("GetAxisTypes");
    }
    com::HRESULT MDefBilletPos() override { return Log("MDefBilletPos"); }
    com::HRESULT MBilletMaterial() override { return Log("MBilletMaterial"); }
    com::HRESULT MSaveBillet() override { return Log("MSaveBillet"); }
    com::HRESULT MBaseType() override { return Log("MBaseType"); }
    com::HRESULT MNavSettings() override { return Log("MNavSettings"); }
    com::HRESULT MGraphicInfo() override { return Log("MGraphicInfo"); }
    com::HRESULT UpdateGM(int32_t, int32_t) override { return Log("UpdateGM"); }
    com::HRESULT SaveBitmap(com::BSTR) override { return Log("SaveBitmap"); }
    com::HRESULT HighLite(int32_t) override { return Log("HighLite"); }
    com::HRESULT MPosAutoDatum() override { return Log("MPosAutoDatum"); }
    com::HRESULT AutoDatumPos(double*, double*, double*) override { return Log("AutoDatumPos"); }
    com::HRESULT get_MachMode(int32_t*) override { return Log("get_MachMode"); }
    com::HRESULT put_MachMode(int32_t) override { return Log("put_MachMode"); }
    com::HRESULT MTurboOptions() override { return Log("MTurboOptions"); }
    com::HRESULT SetBilletSizePos(double, double, double, double, double) override {
        return Log("SetBilletSizePos");
    }
    com::HRESULT put_WorkHolder(int32_t) override { return Log("put_WorkHolder"); }
    com::HRESULT get_OverrideVisible(int32_t*) override { return Log("get_OverrideVisible"); }
    com::HRESULT put_OverrideVisible(int32_t) override { return Log("put_OverrideVisible"); }
    com::HRESULT ProdCadencer() override { return Log("ProdCadencer"); }
    com::HRESULT SetHandles(int32_t, int32_t) override { return Log("SetHandles"); }

private:
    // Returns S_OK so that an override can record and succeed in one statement. Recorded members
    // therefore cannot be made to fail from a test.
    com::HRESULT Log(const std::string& entry) {
        Calls.push_back(entry);
        return com::S_OK;
    }
    // Holds a reference back to this object from construction on. It is a direct member, so it
    // must not be used once this object is gone.
    com::TConnectionPoint FEvents;
};

} // namespace cvtest
