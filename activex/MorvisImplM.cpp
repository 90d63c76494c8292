// The MorvisXM control: the 3D view form and the object a host talks to through IMorvisFormXM.
#include "activex/MorvisImplM.h"

#include "activex/MorvisXMMembers.h"
#include "core/MorvisXM_TLB.h"
#include "platform/app/Application.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Hosting.h"
#include "platform/rtl/FileNames.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace activex {

namespace {

using namespace com;
namespace tlb = MorvisXM_TLB;

// Counts constructed controls that have not yet been destroyed. It is atomic, so LiveControls can
// read it from a thread other than the one creating or releasing them.
std::atomic<int32_t> gControls{0};

const char* ErrorSource = "MorvisXM.MorvisFormXM";

// Runs a member: every error becomes a failure code with its text as the error information.
template <class F> HRESULT Guarded(F&& f) {
    // Callers see an HRESULT and cannot catch a C++ exception, so nothing may escape from here.
    // The catch-all covers thrown values that are not standard exceptions.
    try {
        return f();
    } catch (const std::exception& e) {
        SetErrorInfo(ErrorSource, e.what());
    } catch (...) {
        SetErrorInfo(ErrorSource, "Unexpected error");
    }
    // Reached after either catch. The failure code is the same for both; the error text tells them
    // apart.
    return E_UNEXPECTED;
}

// One object with one reference count behind all its interfaces. Invoke and the early-bound
// functions both end in Call, which picks Get, Put or a method by the member's kind, so a rule
// added there holds for both kinds of host.
class TMorvisXMControl final : public tlb::IMorvisFormXM,
                               public IConnectionPointContainer,
                               public IHostedControl,
                               public TComObject {
public:
    TMorvisXMControl() : FEvents(*this, MakeGUID(tlb::DIID_IMorvisFormXMEvents)) {
        // The events are bound before Initialise, because building the form already asks for
        // translations. The form's own events are bound after it, because they need the face it
        // creates.
        ++gControls;
        BindEvents();
        FForm.Initialise();
        BindFormEvents();
    }
    ~TMorvisXMControl() override {
        // The control may have been shut down earlier; ShutDown then returns at once. Otherwise
        // the host hears of the end here, while the form and the connection point still exist.
        ShutDown();
        if (FProps.Font) FProps.Font->Release();
        --gControls;
    }

    // IUnknown, shared by the three interfaces.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        // IUnknown and IDispatch answer with the same pointer as the main interface. COM compares
        // IUnknown pointers to tell whether two interfaces belong to one object, so this must stay
        // constant.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == MakeGUID(tlb::IID_IMorvisFormXM))
            *object = static_cast<tlb::IMorvisFormXM*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IHostedControl)
            *object = static_cast<IHostedControl*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        // The reference is taken after an interface has been found; the failing branch has already
        // returned with a null pointer.
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return DoAddRef(); }
    uint32_t Release() override { return DoRelease(); }

    // IDispatch
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        // Hosts are told that there is no type information and have to go by names and ids through
        // the table.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, void** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* ids) override {
        return MorvisFormXMTable().GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, uint32_t* argErr) override {
        // The form and its widgets belong to the COM thread, so a call from another thread is
        // refused before it reaches them.
        if (!OnComThread()) return RPC_E_WRONG_THREAD;
        // The table matches the id and flags to a member and calls back with its arguments. The
        // lambda wraps Call in Guarded, so a failing member becomes a failure code and not an
        // exception inside the table.
        return MorvisFormXMTable().Invoke(id, flags, params, result, excepInfo, argErr,
                                          [this](const TMember& m, VARIANT* a, VARIANT* r) {
                                              return Guarded([&] { return Call(m, a, r); });
                                          });
    }

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(void** points) override {
        if (points) *points = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        // The control has a single outgoing interface, its events; another id gets the standard
        // answer for no connection.
        if (iid != MakeGUID(tlb::DIID_IMorvisFormXMEvents)) return CONNECT_E_NOCONNECTION;
        *point = &FEvents;
        // The connection point is a member of this object, so the reference that goes with it is
        // taken on the control and keeps both alive.
        AddRef();
        return S_OK;
    }

    // IHostedControl
    HRESULT SetParentWidget(QWidget* parent) override {
        return Guarded([&] {
            if (!parent) return E_POINTER;
            // A designer gets success without the form being placed, so the view does not appear
            // inside it.
            if (FDesigning) return S_OK;
            // Repeating this does no harm: the form's one-time part was done in the constructor,
            // if the face could be made then.
            FForm.Initialise();
            QWidget* face = FForm.Face();
            if (!face) return E_FAIL;
            // A layout the parent already has is reused, as a widget can hold just one. A new one
            // gets no margins, so the form fills the parent to its edges.
            if (!parent->layout()) {
                auto* layout = new QVBoxLayout(parent);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            face->setParent(parent);
            parent->layout()->addWidget(face);
            return S_OK;
        });
    }
    HRESULT Show() override {
        // A missing face is not an error; there is simply nothing to show.
        if (QWidget* face = FForm.Face()) face->show();
        return S_OK;
    }
    HRESULT Hide() override {
        if (QWidget* face = FForm.Face()) face->hide();
        return S_OK;
    }
    HRESULT SetDesignMode(int32_t designing) override {
        // This flag stops events, the guarded members, translation and placing in a parent. It
        // should be set before the parent is given if the form is to stay out of a designer.
        FDesigning = designing != 0;
        return S_OK;
    }

    // The early-bound table runs the same members as Invoke.
    com::HRESULT get_Visible(com::VARIANT_BOOL* Value) override {
        // The properties and methods down to SetHandles follow one pattern: the arguments are
        // packed as variants, the member is found by id and kind, and a result is unpacked by its
        // type. A new member needs a table entry and a case in Call, Get or Put.
        return EarlyRet(tlb::DISPID_Visible, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_Visible(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_Visible, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_AutoScroll(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_AutoScroll, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_AutoScroll(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_AutoScroll, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_AutoSize(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_AutoSize, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_AutoSize(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_AutoSize, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_AxBorderStyle(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_AxBorderStyle, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_AxBorderStyle(int32_t Value) override {
        return Early(tlb::DISPID_AxBorderStyle, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_Caption(com::BSTR* Value) override {
        // The string is made for this call, and the caller has to free it.
        return EarlyRet(tlb::DISPID_Caption, com::mkGet, {}, com::VT_BSTR, Value);
    }
    com::HRESULT put_Caption(com::BSTR Value) override {
        // The string is borrowed for the length of the call; Put copies it into UTF-8 text.
        return Early(tlb::DISPID_Caption, com::mkPut, {InBstr(Value)});
    }
    com::HRESULT get_Color(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_Color, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_Color(int32_t Value) override {
        return Early(tlb::DISPID_Color, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_Font(com::IDispatch** Value) override {
        // The font comes with a reference already added for the caller, or as null when none has
        // been set.
        return EarlyRet(tlb::DISPID_Font, com::mkGet, {}, com::VT_DISPATCH, Value);
    }
    com::HRESULT put_Font(com::IDispatch* Value) override {
        return Early(tlb::DISPID_Font, com::mkPut, {InDispatch(Value)});
    }
    com::HRESULT putref_Font(com::IDispatch* Value) override {
        // put and putref differ in the kind looked up in the table, but both reach the same case
        // in Put.
        return Early(tlb::DISPID_Font, com::mkPutRef, {InDispatch(Value)});
    }
    com::HRESULT get_KeyPreview(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_KeyPreview, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_KeyPreview(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_KeyPreview, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_PixelsPerInch(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_PixelsPerInch, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_PixelsPerInch(int32_t Value) override {
        return Early(tlb::DISPID_PixelsPerInch, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_PrintScale(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_PrintScale, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_PrintScale(int32_t Value) override {
        return Early(tlb::DISPID_PrintScale, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_Scaled(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_Scaled, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_Scaled(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_Scaled, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_Active(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_Active, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT get_DropTarget(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_DropTarget, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_DropTarget(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_DropTarget, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_HelpFile(com::BSTR* Value) override {
        return EarlyRet(tlb::DISPID_HelpFile, com::mkGet, {}, com::VT_BSTR, Value);
    }
    com::HRESULT put_HelpFile(com::BSTR Value) override {
        return Early(tlb::DISPID_HelpFile, com::mkPut, {InBstr(Value)});
    }
    com::HRESULT get_DoubleBuffered(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_DoubleBuffered, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_DoubleBuffered(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_DoubleBuffered, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_VisibleDockClientCount(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_VisibleDockClientCount, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT get_Enabled(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_Enabled, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_Enabled(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_Enabled, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_Cursor(int16_t* Value) override {
        // The cursor is a 16-bit value and shares the copying branch of the booleans in EarlyRet.
        return EarlyRet(tlb::DISPID_Cursor, com::mkGet, {}, com::VT_I2, Value);
    }
    com::HRESULT put_Cursor(int16_t Value) override {
        return Early(tlb::DISPID_Cursor, com::mkPut, {com::VarI2(Value)});
    }
    com::HRESULT get_MFO(double* Value) override {
        return EarlyRet(tlb::DISPID_MFO, com::mkGet, {}, com::VT_R8, Value);
    }
    com::HRESULT put_MFO(double Value) override {
        return Early(tlb::DISPID_MFO, com::mkPut, {com::VarR8(Value)});
    }
    com::HRESULT get_MSO(double* Value) override {
        return EarlyRet(tlb::DISPID_MSO, com::mkGet, {}, com::VT_R8, Value);
    }
    com::HRESULT put_MSO(double Value) override {
        return Early(tlb::DISPID_MSO, com::mkPut, {com::VarR8(Value)});
    }
    com::HRESULT get_Units(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_Units, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_Units(int32_t Value) override {
        return Early(tlb::DISPID_Units, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_IniFile(com::BSTR* Value) override {
        return EarlyRet(tlb::DISPID_IniFile, com::mkGet, {}, com::VT_BSTR, Value);
    }
    com::HRESULT put_IniFile(com::BSTR Value) override {
        return Early(tlb::DISPID_IniFile, com::mkPut, {InBstr(Value)});
    }
    com::HRESULT get_MachineDLL(com::BSTR* Value) override {
        return EarlyRet(tlb::DISPID_MachineDLL, com::mkGet, {}, com::VT_BSTR, Value);
    }
    com::HRESULT put_MachineDLL(com::BSTR Value) override {
        return Early(tlb::DISPID_MachineDLL, com::mkPut, {InBstr(Value)});
    }
    com::HRESULT get_GuardOpen(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_GuardOpen, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_GuardOpen(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_GuardOpen, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_CycleState(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_CycleState, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_CycleState(int32_t Value) override {
        return Early(tlb::DISPID_CycleState, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_Turbo(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_Turbo, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_Turbo(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_Turbo, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_CurrentLineNumber(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_CurrentLineNumber, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_CurrentLineNumber(int32_t Value) override {
        return Early(tlb::DISPID_CurrentLineNumber, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_Feed(double* Value) override {
        return EarlyRet(tlb::DISPID_Feed, com::mkGet, {}, com::VT_R8, Value);
    }
    com::HRESULT put_Feed(double Value) override {
        return Early(tlb::DISPID_Feed, com::mkPut, {com::VarR8(Value)});
    }
    com::HRESULT get_Speed(double* Value) override {
        return EarlyRet(tlb::DISPID_Speed, com::mkGet, {}, com::VT_R8, Value);
    }
    com::HRESULT put_Speed(double Value) override {
        return Early(tlb::DISPID_Speed, com::mkPut, {com::VarR8(Value)});
    }
    com::HRESULT get_Mode(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_Mode, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_Mode(int32_t Value) override {
        return Early(tlb::DISPID_Mode, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_AutoDatum(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_AutoDatum, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_AutoDatum(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_AutoDatum, com::mkPut, {InBool(Value)});
    }
    com::HRESULT get_OptionBtns(com::VARIANT_BOOL* Value) override {
        return EarlyRet(tlb::DISPID_OptionBtns, com::mkGet, {}, com::VT_BOOL, Value);
    }
    com::HRESULT put_OptionBtns(com::VARIANT_BOOL Value) override {
        return Early(tlb::DISPID_OptionBtns, com::mkPut, {InBool(Value)});
    }
    com::HRESULT DoSpindle(int32_t A1) override {
        return Early(tlb::DISPID_DoSpindle, com::mkMethod, {com::VarI4(A1)});
    }
    com::HRESULT GetVersionInfo(com::BSTR* A1) override {
        // The text goes out through a by-reference argument and not as the result. The variable
        // must hold null or a valid string beforehand, because the old content is freed.
        return Early(tlb::DISPID_GetVersionInfo, com::mkMethod, {com::VarRef(com::VT_BSTR, A1)});
    }
    com::HRESULT SetTool(int32_t A1) override {
        return Early(tlb::DISPID_SetTool, com::mkMethod, {com::VarI4(A1)});
    }
    com::HRESULT GetPos(double* A1, double* A2, double* A3, com::VARIANT_BOOL* A4) override {
        // The three coordinates are written through references, while the boolean result says
        // whether they were written at all.
        return EarlyRet(
            tlb::DISPID_GetPos, com::mkMethod,
            {com::VarRef(com::VT_R8, A1), com::VarRef(com::VT_R8, A2), com::VarRef(com::VT_R8, A3)},
            com::VT_BOOL, A4);
    }
    com::HRESULT Stop() override { return Early(tlb::DISPID_Stop, com::mkMethod, {}); }
    com::HRESULT ShowDatum() override { return Early(tlb::DISPID_ShowDatum, com::mkMethod, {}); }
    com::HRESULT LinearJog(int32_t A1, double A2) override {
        return Early(tlb::DISPID_LinearJog, com::mkMethod, {com::VarI4(A1), com::VarR8(A2)});
    }
    com::HRESULT MoveRel(int32_t A1, double A2) override {
        return Early(tlb::DISPID_MoveRel, com::mkMethod, {com::VarI4(A1), com::VarR8(A2)});
    }
    com::HRESULT Linear(double A1, double A2, double A3) override {
        return Early(tlb::DISPID_Linear, com::mkMethod, {com::VarR8(A1), com::VarR8(A2), com::VarR8(A3)});
    }
    com::HRESULT Rapid(double A1, double A2, double A3) override {
        return Early(tlb::DISPID_Rapid, com::mkMethod, {com::VarR8(A1), com::VarR8(A2), com::VarR8(A3)});
    }
    com::HRESULT Arc(double A1, double A2, double A3, double A4, double A5, double A6, double A7, double A8,
                     int32_t A9) override {
        return Early(tlb::DISPID_Arc, com::mkMethod,
                     {com::VarR8(A1), com::VarR8(A2), com::VarR8(A3), com::VarR8(A4), com::VarR8(A5),
                      com::VarR8(A6), com::VarR8(A7), com::VarR8(A8), com::VarI4(A9)});
    }
    com::HRESULT HomeAxis(int32_t A1) override {
        return Early(tlb::DISPID_HomeAxis, com::mkMethod, {com::VarI4(A1)});
    }
    com::HRESULT GetLastXYZ(double* A1, double* A2, double* A3) override {
        // The doubles are passed by reference and written directly, so the pointers must be valid.
        // EarlyRet's null check covers a result and not these arguments.
        return Early(tlb::DISPID_GetLastXYZ, com::mkMethod,
                     {com::VarRef(com::VT_R8, A1), com::VarRef(com::VT_R8, A2), com::VarRef(com::VT_R8, A3)});
    }
    com::HRESULT GetHomePos(double* A1, double* A2, double* A3) override {
        return Early(tlb::DISPID_GetHomePos, com::mkMethod,
                     {com::VarRef(com::VT_R8, A1), com::VarRef(com::VT_R8, A2), com::VarRef(com::VT_R8, A3)});
    }
    com::HRESULT ResetBillet() override { return Early(tlb::DISPID_ResetBillet, com::mkMethod, {}); }
    com::HRESULT Safe(com::VARIANT_BOOL* A1) override {
        return EarlyRet(tlb::DISPID_Safe, com::mkMethod, {}, com::VT_BOOL, A1);
    }
    com::HRESULT ToolDataChanged(int32_t A1) override {
        return Early(tlb::DISPID_ToolDataChanged, com::mkMethod, {com::VarI4(A1)});
    }
    com::HRESULT GetAxisTypes(com::VARIANT_BOOL* A1, com::VARIANT_BOOL* A2, com::VARIANT_BOOL* A3) override {
        return Early(
            tlb::DISPID_GetAxisTypes, com::mkMethod,
            {com::VarRef(com::VT_BOOL, A1), com::VarRef(com::VT_BOOL, A2), com::VarRef(com::VT_BOOL, A3)});
    }
    com::HRESULT MDefBilletPos() override { return Early(tlb::DISPID_MDefBilletPos, com::mkMethod, {}); }
    com::HRESULT MBilletMaterial() override { return Early(tlb::DISPID_MBilletMaterial, com::mkMethod, {}); }
    com::HRESULT MSaveBillet() override { return Early(tlb::DISPID_MSaveBillet, com::mkMethod, {}); }
    com::HRESULT MBaseType() override { return Early(tlb::DISPID_MBaseType, com::mkMethod, {}); }
    com::HRESULT MNavSettings() override { return Early(tlb::DISPID_MNavSettings, com::mkMethod, {}); }
    com::HRESULT MGraphicInfo() override { return Early(tlb::DISPID_MGraphicInfo, com::mkMethod, {}); }
    com::HRESULT MSelectBtn(int32_t A1) override {
        return Early(tlb::DISPID_MSelectBtn, com::mkMethod, {com::VarI4(A1)});
    }
    com::HRESULT UpdateGM(int32_t A1, int32_t A2) override {
        return Early(tlb::DISPID_UpdateGM, com::mkMethod, {com::VarI4(A1), com::VarI4(A2)});
    }
    com::HRESULT SaveBitmap(com::BSTR A1) override {
        return Early(tlb::DISPID_SaveBitmap, com::mkMethod, {InBstr(A1)});
    }
    com::HRESULT HighLite(int32_t A1) override {
        return Early(tlb::DISPID_HighLite, com::mkMethod, {com::VarI4(A1)});
    }
    com::HRESULT MPosAutoDatum() override { return Early(tlb::DISPID_MPosAutoDatum, com::mkMethod, {}); }
    com::HRESULT AutoDatumPos(double* A1, double* A2, double* A3) override {
        return Early(tlb::DISPID_AutoDatumPos, com::mkMethod,
                     {com::VarRef(com::VT_R8, A1), com::VarRef(com::VT_R8, A2), com::VarRef(com::VT_R8, A3)});
    }
    com::HRESULT get_MachMode(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_MachMode, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_MachMode(int32_t Value) override {
        return Early(tlb::DISPID_MachMode, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT MSetCameraPos(int32_t A1, int32_t A2, int32_t A3, com::VARIANT_BOOL A4) override {
        return Early(tlb::DISPID_MSetCameraPos, com::mkMethod,
                     {com::VarI4(A1), com::VarI4(A2), com::VarI4(A3), InBool(A4)});
    }
    com::HRESULT GetCameraPosHint(int32_t A1, com::BSTR* A2) override {
        // When the slot has no stored position the caller gets a null string, which COM treats as
        // an empty one.
        return EarlyRet(tlb::DISPID_GetCameraPosHint, com::mkMethod, {com::VarI4(A1)}, com::VT_BSTR, A2);
    }
    com::HRESULT MTurboOptions() override { return Early(tlb::DISPID_MTurboOptions, com::mkMethod, {}); }
    com::HRESULT SetBilletSizePos(double A1, double A2, double A3, double A4, double A5) override {
        return Early(tlb::DISPID_SetBilletSizePos, com::mkMethod,
                     {com::VarR8(A1), com::VarR8(A2), com::VarR8(A3), com::VarR8(A4), com::VarR8(A5)});
    }
    com::HRESULT get_WorkHolder(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_WorkHolder, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_WorkHolder(int32_t Value) override {
        return Early(tlb::DISPID_WorkHolder, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT get_OverrideVisible(int32_t* Value) override {
        return EarlyRet(tlb::DISPID_OverrideVisible, com::mkGet, {}, com::VT_I4, Value);
    }
    com::HRESULT put_OverrideVisible(int32_t Value) override {
        return Early(tlb::DISPID_OverrideVisible, com::mkPut, {com::VarI4(Value)});
    }
    com::HRESULT ProdCadencer() override { return Early(tlb::DISPID_ProdCadencer, com::mkMethod, {}); }
    com::HRESULT SetHandles(int32_t A1, int32_t A2) override {
        return Early(tlb::DISPID_SetHandles, com::mkMethod, {com::VarI4(A1), com::VarI4(A2)});
    }

private:
    HRESULT Early(DISPID id, TMemberKind kind, std::vector<VARIANT> args) {
        // Puts and methods without a result still need somewhere for Call to point; this variant
        // is dropped afterwards.
        VARIANT r;
        return EarlyCall(id, kind, args, r);
    }
    HRESULT EarlyRet(DISPID id, TMemberKind kind, std::vector<VARIANT> args, VARTYPE type, void* out) {
        // Tested before the member runs, so a call with nowhere to put its answer has no side
        // effects.
        if (!out) return E_POINTER;
        VARIANT r;
        // The type is set ahead of the call because the design guard looks at it to decide whether
        // a null string has to be given back.
        r.vt = type;
        const HRESULT hr = EarlyCall(id, kind, args, r);
        // On failure the caller's variable keeps what it held.
        if (FAILED(hr)) return hr;
        switch (type) {
        // A VARIANT_BOOL is a 16-bit integer that shares its storage with iVal, so both types are
        // copied in the same way.
        case VT_BOOL:
        case VT_I2:
            *static_cast<int16_t*>(out) = r.iVal;
            break;
        case VT_I4:
            *static_cast<int32_t*>(out) = r.lVal;
            break;
        case VT_R8:
            *static_cast<double*>(out) = r.dblVal;
            break;
        // The pointer is handed over without copying, and so is the interface below. From here the
        // caller owns it, so the variant must not be cleared.
        case VT_BSTR:
            *static_cast<BSTR*>(out) = r.bstrVal;
            break;
        case VT_DISPATCH:
            *static_cast<IDispatch**>(out) = r.pdispVal;
            break;
        default:
            break;
        }
        return hr;
    }
    HRESULT EarlyCall(DISPID id, TMemberKind kind, std::vector<VARIANT>& args, VARIANT& r) {
        if (!OnComThread()) return RPC_E_WRONG_THREAD;
        // A property has separate entries for reading and writing, so the id alone does not name a
        // member. A pair missing from the table is answered as not implemented.
        const TMember* m = MorvisFormXMTable().Find(id, kind);
        if (!m) return E_NOTIMPL;
        // Removes the text of an earlier failure, so a host that asks for it after this call does
        // not get an old message.
        ClearErrorInfo();
        return Guarded([&] { return Call(*m, args.data(), &r); });
    }
    static VARIANT InBool(VARIANT_BOOL v) {
        VARIANT a;
        a.vt = VT_BOOL;
        a.boolVal = v;
        return a;
    }
    // Borrowed: the caller keeps its string and its interface.
    static VARIANT InBstr(BSTR v) {
        // Since the string is borrowed, nobody may clear this variant; doing so would free the
        // caller's string.
        VARIANT a;
        a.vt = VT_BSTR;
        a.bstrVal = v;
        return a;
    }
    static VARIANT InDispatch(IDispatch* v) {
        VARIANT a;
        a.vt = VT_DISPATCH;
        a.pdispVal = v;
        return a;
    }

    HRESULT Call(const TMember& m, VARIANT* a, VARIANT* r);
    HRESULT Get(const TMember& m, VARIANT* r);
    HRESULT Put(const TMember& m, VARIANT* a);
    void BindEvents();
    void ShutDown();
    std::string Translate(const std::string& text);
    void Fire(DISPID id, std::vector<VARIANT> args = {}) {
        // Silent in a designer and after the host has been told of the end. ShutDown sends that
        // last event to FEvents directly.
        if (!FDesigning && !FDestroyed) FEvents.Fire(id, std::move(args));
    }

    // Members are destroyed in reverse order, so the event filter and the connection point
    // declared below go before the form they refer to. Keep the form first.
    TMorvisFormXM FForm;
    TConnectionPoint FEvents;
    bool FDesigning = false;
    // Set once OnDestroy has been sent, and it stops later events. FShutDown is set on entry to
    // ShutDown, so that a second call, even one made from inside the first, returns at once.
    bool FDestroyed = false;
    bool FShutDown = false;
    // Turbo, units and mode are kept as the host last set them and given back from here, without
    // asking the form.
    bool FTurbo = false;
    int32_t FUnits = 0, FMode = 0;
    // The form's own properties as the host sets them.
    struct {
        // KeyPreview decides whether FormEvent offers typed characters to the host, and DropTarget
        // is passed to the face. AutoScroll, AutoSize, Scaled and DoubleBuffered are stored here
        // and read back.
        bool AutoScroll = true, AutoSize = false, KeyPreview = true, Scaled = true, DropTarget = false,
             DoubleBuffered = false;
        // The starting colour has its high byte set, which ApplyColor takes as a system colour, so
        // the style's background stays until the host sets a plain one.
        int32_t AxBorderStyle = tlb::afbNone, Color = int32_t(0x8000000F), PixelsPerInch = 96,
                PrintScale = tlb::poProportional;
        int16_t Cursor = 0;
        std::string HelpFile;
        // Holds one reference of its own, taken when the font is put and released on replacement
        // or in the destructor.
        IDispatch* Font = nullptr;
    } FProps;
    void ApplyColor();
    static QCursor CursorOf(int16_t Cursor);
    void BindFormEvents();
    bool FormEvent(QObject* Watched, QEvent* Event);
    // Installed on the application and declared after the form. Qt removes a filter object from
    // its targets when it is destroyed, so no event reaches FormEvent once it has gone.
    std::unique_ptr<QObject> FFormFilter;
    // True while a replaced character is being sent. That event passes through the same filter,
    // and without this flag it would be offered to the host again.
    bool FResending = false;
    // The help hook: the host program's help file takes the control's help requests.
    void MakeHelpHook();
    void FreeHelpHook();
    std::string HelpHookFile;
    // Tells whether the application's help handler is this control's own, so that a handler set by
    // the host is not removed at the end.
    bool FHelpHookInstalled = false;
};

VARIANT_BOOL B(bool v) {
    // COM's true has all its bits set (-1) and not the value 1, so a bool must not be assigned
    // directly.
    return v ? VARIANT_TRUE : VARIANT_FALSE;
}

// Members the design guard stops while a host's designer shows the control.
bool Guarded(const TMember& m) {
    using namespace tlb;
    // The kind matters as well as the id: a designer may read the caption but not set it, and may
    // set the overrides but not read them from the knobs. The group below is stopped in full.
    switch (m.Id) {
    case DISPID_Caption:
    case DISPID_MachineDLL:
    case DISPID_CycleState:
        return m.Kind == mkPut;
    case DISPID_MFO:
    case DISPID_MSO:
        return m.Kind == mkGet;
    case DISPID_GuardOpen:
    case DISPID_GetPos:
    case DISPID_Stop:
    case DISPID_ShowDatum:
    case DISPID_GetLastXYZ:
    case DISPID_GetHomePos:
        return true;
    default:
        return false;
    }
}

HRESULT TMorvisXMControl::Call(const TMember& m, VARIANT* a, VARIANT* r) {
    using namespace tlb;
    // This name is also a template above. For a TMember both fit exactly, and the language then
    // prefers the plain function.
    if (FDesigning && Guarded(m)) {
        // A host frees the string it is given, so it must get null and not an unset pointer. The
        // other result types stay as they came in, and the call still counts as a success.
        if (r->vt == VT_BSTR) r->bstrVal = nullptr;
        return S_OK;
    }
    if (m.Kind == mkGet) return Get(m, r);
    // The two kinds of put share one path, so the font can be set by value or by reference.
    if (m.Kind == mkPut || m.Kind == mkPutRef) return Put(m, a);
    switch (m.Id) {
    case DISPID_GetVersionInfo: {
        std::string text = FForm.GetVersionInfo();
        // The word comes through the host's translation.
        const size_t at = text.find(" version ");
        // The match begins at the space, so the word starts one further and has 7 letters. In
        // "Demo version 2" the match is at 4 and the letters 5 to 11 are replaced, with both
        // spaces kept.
        if (at != std::string::npos) text.replace(at + 1, 7, Translate("version"));
        // The caller's old string is freed before the new one takes its place, otherwise it would
        // leak. Freeing a null string is allowed.
        SysFreeString(*a[0].pbstrVal);
        *a[0].pbstrVal = BstrFromUtf8(text);
        return S_OK;
    }
    case DISPID_GetPos: {
        double x = 0, y = 0, z = 0;
        const bool ok = FForm.GetPos(x, y, z);
        // The values go through locals first, so that when there is no position the caller's
        // variables stay untouched and the result is false.
        if (ok) *a[0].pdblVal = x, *a[1].pdblVal = y, *a[2].pdblVal = z;
        r->boolVal = B(ok);
        return S_OK;
    }
    case DISPID_Safe:
        // The answer is true while the guard is closed and depends on nothing else.
        r->boolVal = B(!FForm.GuardOpen());
        return S_OK;
    case DISPID_SetTool:
        // A request that arrives while a tool is still being changed is dropped, and the host gets
        // success all the same. This keeps one change from starting inside another.
        if (!FForm.ChangingTool) FForm.SetTool(a[0].lVal);
        return S_OK;
    case DISPID_ToolDataChanged:
        FForm.ToolDataChanged(a[0].lVal);
        return S_OK;
    case DISPID_ResetBillet:
        FForm.ResetBillet();
        return S_OK;
    case DISPID_SetBilletSizePos:
        FForm.SetBilletSizePos(a[0].dblVal, a[1].dblVal, a[2].dblVal, a[3].dblVal, a[4].dblVal);
        return S_OK;
    case DISPID_ShowDatum:
        FForm.ShowDatum();
        return S_OK;
    case DISPID_MDefBilletPos:
        FForm.MDefBilletPos();
        return S_OK;
    case DISPID_MSaveBillet:
        return S_OK;
    case DISPID_MSelectBtn:
        FForm.MSelectBtn(static_cast<::TxClickBtn>(a[0].lVal));
        return S_OK;
    case DISPID_UpdateGM:
        FForm.UpdateGM(a[0].lVal, a[1].lVal);
        return S_OK;
    case DISPID_ProdCadencer:
        // Lets the host drive the clock by one advance. Before the first accepted Mode the
        // cadencer is off and the call does nothing.
        if (FForm.GLCadencer.Enabled()) FForm.GLCadencer.Progress();
        return S_OK;
    case DISPID_SetHandles:
        FForm.SetHandles(a[0].lVal, a[1].lVal);
        // The help hook waits until the host has given its settings file. Mode also makes it, and
        // MakeHelpHook does its work once, so the order of the two does not matter.
        if (!FForm.IniFile().empty()) MakeHelpHook();
        return S_OK;
    case DISPID_GetCameraPosHint: {
        const std::string hint = FForm.GetCameraPosHint(a[0].lVal);
        // An empty hint goes out as null, so no string has to be allocated for it.
        r->bstrVal = hint.empty() ? nullptr : BstrFromUtf8(hint);
        return S_OK;
    }
    case DISPID_MSetCameraPos:
        FForm.MSetCameraPos(a[0].lVal, a[1].lVal, a[2].lVal, a[3].boolVal != 0);
        return S_OK;
    case DISPID_Linear:
        FForm.Linear(a[0].dblVal, a[1].dblVal, a[2].dblVal);
        return S_OK;
    case DISPID_Rapid:
        FForm.Rapid(a[0].dblVal, a[1].dblVal, a[2].dblVal);
        return S_OK;
    case DISPID_Arc:
        FForm.Arc(a[0].dblVal, a[1].dblVal, a[2].dblVal, a[3].dblVal, a[4].dblVal, a[5].dblVal, a[6].dblVal,
                  a[7].dblVal, a[8].lVal);
        return S_OK;
    case DISPID_HomeAxis:
        FForm.HomeAxis(a[0].lVal);
        return S_OK;
    case DISPID_LinearJog:
        FForm.LinearJog(a[0].lVal, a[1].dblVal);
        return S_OK;
    case DISPID_MoveRel:
        FForm.MoveRel(a[0].lVal, a[1].dblVal);
        return S_OK;
    case DISPID_DoSpindle:
        FForm.DoSpindle(a[0].lVal);
        // If a child of the form has the keyboard focus it gives it up, so later keys are not
        // taken by that child. Focus in the host's own windows is left where it is.
        if (QWidget* focus = QApplication::focusWidget();
            focus && FForm.Face() && FForm.Face()->isAncestorOf(focus))
            focus->clearFocus();
        return S_OK;
    case DISPID_Stop:
        FForm.Stop();
        // The clock is moved on once straight after the stop, so its effect does not wait for the
        // next timed advance.
        if (FForm.GLCadencer.Enabled()) FForm.GLCadencer.Progress();
        return S_OK;
    case DISPID_HighLite:
        FForm.HighLite(a[0].lVal);
        return S_OK;
    case DISPID_GetLastXYZ:
        FForm.GetLastXYZ(*a[0].pdblVal, *a[1].pdblVal, *a[2].pdblVal);
        return S_OK;
    case DISPID_GetHomePos:
        *a[0].pdblVal = FForm.XHomePos, *a[1].pdblVal = FForm.YHomePos, *a[2].pdblVal = FForm.ZHomePos;
        return S_OK;
    case DISPID_GetAxisTypes:
        // An axis without a start object leaves the caller's flag as it was, so the host should
        // give its variables a value first.
        for (int i = 0; i < 3; ++i)
            if (FForm.AxisStart[i]) *a[i].pboolVal = B(FForm.AxisStart[i]->MoveBed);
        return S_OK;
    case DISPID_AutoDatumPos:
        // The form writes the point to the caller's variables, and the same three values are then
        // read back from them and kept in the form.
        FForm.AutoDatumPos(*a[0].pdblVal, *a[1].pdblVal, *a[2].pdblVal);
        FForm.FX = *a[0].pdblVal, FForm.FY = *a[1].pdblVal, FForm.FZ = *a[2].pdblVal;
        return S_OK;
    case DISPID_MBilletMaterial:
        FForm.MBilletMaterial();
        return S_OK;
    case DISPID_MBaseType:
        FForm.MBaseType();
        return S_OK;
    case DISPID_MNavSettings:
        FForm.MNavSettings();
        return S_OK;
    case DISPID_MGraphicInfo:
        FForm.MGraphicInfo();
        return S_OK;
    case DISPID_MPosAutoDatum:
        FForm.MPosAutoDatum();
        return S_OK;
    case DISPID_MTurboOptions:
        FForm.MTurboOptions();
        return S_OK;
    case DISPID_SaveBitmap: {
        // A picture that was not written is a failure the host hears of, with the reason.
        const std::string file = BstrToUtf8(a[0].bstrVal);
        if (FForm.SaveBitmap(file)) return S_OK;
        // This failure is a return value and not an exception, so Guarded adds no text; it has to
        // be set here.
        SetErrorInfo(ErrorSource,
                     "The billet picture could not be saved to \"" + file +
                         "\" (a removable drive, no billet loaded, or the file cannot be written)");
        return E_FAIL;
    }
    default:
        // Reached by members that the table lists but this switch does not handle. The name in the
        // message shows the host which one it was.
        SetErrorInfo(ErrorSource, std::string(m.Name) + " is not available in this control");
        return E_NOTIMPL;
    }
}

// Fills in just the value field that suits the member; EarlyRet has set the type beforehand.
// Strings are newly allocated and belong to the caller.
HRESULT TMorvisXMControl::Get(const TMember& m, VARIANT* r) {
    using namespace tlb;
    switch (m.Id) {
    case DISPID_Caption:
        r->bstrVal = BstrFromUtf8(FForm.Caption());
        return S_OK;
    case DISPID_IniFile:
        r->bstrVal = BstrFromUtf8(FForm.IniFile());
        return S_OK;
    case DISPID_MachineDLL:
        r->bstrVal = BstrFromUtf8(FForm.MachineDLL());
        return S_OK;
    case DISPID_MFO:
        // The knob on the panel decides, not the last value the host put, since the user may have
        // turned it. At -180 degrees the feed override is 180 / 270 * 150 = 100. Reading also
        // refreshes CurrentFO.
        FForm.CurrentFO = TMorvisFormXM::FeedOverrideOf(FForm.KnobFeedAngle());
        r->dblVal = FForm.CurrentFO;
        return S_OK;
    case DISPID_MSO:
        // Worked out from the knob like the feed, but on a scale from 50 to 120: -135 degrees
        // gives 135 / 270 * 70 + 50 = 85.
        FForm.CurrentSO = TMorvisFormXM::SpeedOverrideOf(FForm.KnobSpeedAngle());
        r->dblVal = FForm.CurrentSO;
        return S_OK;
    case DISPID_Feed:
        r->dblVal = FForm.FeedValue;
        return S_OK;
    case DISPID_Speed:
        r->dblVal = FForm.SpeedValue;
        return S_OK;
    case DISPID_CycleState:
        r->lVal = FForm.CycleState;
        return S_OK;
    case DISPID_CurrentLineNumber:
        r->lVal = FForm.LineNumber;
        return S_OK;
    case DISPID_MachMode:
        r->lVal = FForm.MachMode;
        return S_OK;
    case DISPID_Units:
        // The host's own number comes back, even if it was no known unit, because Put stores it
        // without limiting it.
        r->lVal = FUnits;
        return S_OK;
    case DISPID_Mode:
        r->lVal = FMode;
        return S_OK;
    case DISPID_Turbo:
        r->boolVal = B(FTurbo);
        return S_OK;
    case DISPID_GuardOpen:
        // Asked of the form at each read, as the door can also be moved from the view and not just
        // by the host.
        r->boolVal = B(FForm.GuardOpen());
        return S_OK;
    case DISPID_AutoDatum:
        r->boolVal = B(FForm.Get_AutoDatum());
        return S_OK;
    case DISPID_OptionBtns:
        r->boolVal = B(FForm.OptionBtns());
        return S_OK;
    case DISPID_WorkHolder:
        r->lVal = FForm.Get_WorkHolder();
        return S_OK;
    case DISPID_OverrideVisible:
        r->lVal = FForm.Get_OverrideVisible();
        return S_OK;
    case DISPID_AutoScroll:
        r->boolVal = B(FProps.AutoScroll);
        return S_OK;
    case DISPID_AutoSize:
        r->boolVal = B(FProps.AutoSize);
        return S_OK;
    case DISPID_AxBorderStyle:
        r->lVal = FProps.AxBorderStyle;
        return S_OK;
    case DISPID_Color:
        r->lVal = FProps.Color;
        return S_OK;
    case DISPID_Font:
        r->pdispVal = FProps.Font;
        // The caller gets a reference of its own and releases it, while the control keeps the one
        // it holds.
        if (FProps.Font) FProps.Font->AddRef();
        return S_OK;
    case DISPID_KeyPreview:
        r->boolVal = B(FProps.KeyPreview);
        return S_OK;
    case DISPID_PixelsPerInch:
        r->lVal = FProps.PixelsPerInch;
        return S_OK;
    case DISPID_PrintScale:
        r->lVal = FProps.PrintScale;
        return S_OK;
    case DISPID_Scaled:
        r->boolVal = B(FProps.Scaled);
        return S_OK;
    case DISPID_Active:
        r->boolVal = B(FForm.Face() && FForm.Face()->isActiveWindow());
        return S_OK;
    case DISPID_DropTarget:
        r->boolVal = B(FProps.DropTarget);
        return S_OK;
    case DISPID_HelpFile:
        r->bstrVal = BstrFromUtf8(FProps.HelpFile);
        return S_OK;
    case DISPID_DoubleBuffered:
        r->boolVal = B(FProps.DoubleBuffered);
        return S_OK;
    case DISPID_VisibleDockClientCount:
        r->lVal = 0; // nothing docks into the control
        return S_OK;
    case DISPID_Cursor:
        r->iVal = FProps.Cursor;
        return S_OK;
    case DISPID_Visible:
        r->boolVal = B(FForm.Face() && FForm.Face()->isVisible());
        return S_OK;
    case DISPID_Enabled:
        // Without a face the control reports itself enabled, whereas Visible and Active answer
        // false in that case.
        r->boolVal = B(!FForm.Face() || FForm.Face()->isEnabled());
        return S_OK;
    default:
        SetErrorInfo(ErrorSource, std::string(m.Name) + " is not available in this control");
        return E_NOTIMPL;
    }
}

HRESULT TMorvisXMControl::Put(const TMember& m, VARIANT* a) {
    using namespace tlb;
    // A put has one argument, the new value, and its type is taken as the member's table entry
    // says. The fields below are read without looking at the type again.
    const VARIANT& v = a[0];
    switch (m.Id) {
    case DISPID_Caption:
        FForm.SetCaption(BstrToUtf8(v.bstrVal));
        return S_OK;
    case DISPID_IniFile:
        FForm.SetIniFile(BstrToUtf8(v.bstrVal));
        return S_OK;
    case DISPID_MachineDLL:
        FForm.SetMachineDLL(BstrToUtf8(v.bstrVal));
        // Mode is ignored until this is true, so the host has to load a machine before it chooses
        // a mode.
        FForm.MachineLoaded = FForm.Initialised;
        // The host's caption names the machine, not the library's file name.
        if (!FForm.Caption().empty()) FForm.SetCaption(FForm.Caption());
        return S_OK;
    case DISPID_Mode:
        // The request is dropped with success and FMode keeps its old value, so a host that sets
        // the mode too early has to set it again after loading.
        if (!FForm.MachineLoaded) return S_OK;
        // A number outside the known modes is moved to the nearest end before the cast, so the
        // form gets a valid mode and Get returns the limited value.
        FMode = std::clamp<int32_t>(v.lVal, ::mtAll, ::mtFanuc3D2D);
        // The clock stands while the mode is applied and runs from then on.
        FForm.GLCadencer.SetEnabled(false);
        FForm.Set_OutputMode(static_cast<TxOutputModeType>(FMode));
        MakeHelpHook();
        // This is where the cadencer is first switched on. Until then wait passes and ProdCadencer
        // advance nothing.
        FForm.GLCadencer.SetEnabled(true);
        return S_OK;
    case DISPID_MFO:
        // The limits are those of the knob: 200 becomes 150 and -10 becomes 0. The limited value
        // is what reaches the form.
        FForm.CurrentFO = std::clamp(v.dblVal, 0.0, 150.0);
        FForm.Set_MFO(FForm.CurrentFO);
        return S_OK;
    case DISPID_MSO:
        // The speed override has a floor of 50 percent, so 30 becomes 50 and 130 becomes 120.
        // SpeedChange comes last, once the new value is in place.
        FForm.CurrentSO = std::clamp(v.dblVal, 50.0, 120.0);
        FForm.Set_MSO(FForm.CurrentSO);
        FForm.SpeedChange();
        return S_OK;
    case DISPID_Feed:
        // An unchanged feed is skipped, and so is a zero while the cycle runs; the running feed
        // then stays as it was. When the cycle is not running, zero is taken like another value.
        if (v.dblVal != FForm.FeedValue && (FForm.CycleState != csxRunning || v.dblVal != 0)) {
            FForm.FeedValue = v.dblVal;
            FForm.Set_Feed(v.dblVal);
            FForm.UpdateCNCProperties();
        }
        return S_OK;
    case DISPID_Speed:
        // Unlike the feed, the speed is applied even when it is unchanged or zero.
        FForm.SpeedValue = v.dblVal;
        FForm.Set_Speed(v.dblVal);
        FForm.UpdateCNCProperties();
        return S_OK;
    case DISPID_CycleState:
        FForm.CycleState = std::clamp<int32_t>(v.lVal, csxStopped, csxRewind);
        // The form knows three states and the host more. Running and paused map directly, and what
        // is left, rewind included, stops the form, while CycleState keeps the host's finer value
        // for Get.
        FForm.SetCycleState(FForm.CycleState == csxRunning  ? TMorvisFrame::vcRunning
                            : FForm.CycleState == csxPaused ? TMorvisFrame::vcPaused
                                                            : TMorvisFrame::vcStopped);
        return S_OK;
    case DISPID_CurrentLineNumber:
        // Get answers from LineNumber, and the form has its own copy, so both must be set
        // together.
        FForm.LineNumber = v.lVal;
        FForm.FCurrentLineNumber = v.lVal;
        return S_OK;
    case DISPID_MachMode:
        FForm.MachMode = v.lVal;
        FForm.SetMachMode(static_cast<::TxMachMode>(v.lVal));
        return S_OK;
    case DISPID_Units:
        FUnits = v.lVal;
        FForm.Set_Units(static_cast<::TxUnits>(v.lVal));
        return S_OK;
    case DISPID_Turbo:
        FTurbo = v.boolVal != 0;
        FForm.Set_Turbo(FTurbo);
        return S_OK;
    case DISPID_GuardOpen:
        // Setting the state the door already has does nothing, so a host may repeat the value
        // without starting another door movement.
        if ((v.boolVal != 0) != FForm.GuardOpen()) FForm.SetGuardOpen(v.boolVal != 0);
        return S_OK;
    case DISPID_AutoDatum:
        FForm.Set_AutoDatum(v.boolVal != 0);
        return S_OK;
    case DISPID_OptionBtns:
        FForm.Set_OptionBtns(v.boolVal != 0);
        return S_OK;
    case DISPID_WorkHolder:
        // Limited before the cast, so an unknown number becomes the nearest holder in the list and
        // not an invalid enum value.
        FForm.Set_WorkHolder(static_cast<::TxWorkHolder>(std::clamp<int32_t>(v.lVal, ::whTape, ::whTopLeft)));
        return S_OK;
    case DISPID_OverrideVisible:
        FForm.Set_OverrideVisible(
            static_cast<::TxOverVis>(std::clamp<int32_t>(v.lVal, ::osxNone, ::osxBoth)));
        return S_OK;
    case DISPID_AutoScroll:
        FProps.AutoScroll = v.boolVal != 0;
        return S_OK;
    case DISPID_AutoSize:
        FProps.AutoSize = v.boolVal != 0;
        return S_OK;
    case DISPID_AxBorderStyle:
        // The limited style is what a later read returns; it changes nothing on the face here.
        FProps.AxBorderStyle = std::clamp<int32_t>(v.lVal, tlb::afbNone, tlb::afbRaised);
        return S_OK;
    case DISPID_Color:
        FProps.Color = v.lVal;
        ApplyColor();
        return S_OK;
    case DISPID_Font:
        // The new font is referenced before the old one is released. If the host puts the same
        // object again, the other order could destroy it in between. A null font clears the
        // property.
        if (v.pdispVal) v.pdispVal->AddRef();
        if (FProps.Font) FProps.Font->Release();
        FProps.Font = v.pdispVal;
        return S_OK;
    case DISPID_KeyPreview:
        FProps.KeyPreview = v.boolVal != 0;
        return S_OK;
    case DISPID_PixelsPerInch:
        FProps.PixelsPerInch = v.lVal;
        return S_OK;
    case DISPID_PrintScale:
        FProps.PrintScale = std::clamp<int32_t>(v.lVal, tlb::poNone, tlb::poPrintToFit);
        return S_OK;
    case DISPID_Scaled:
        FProps.Scaled = v.boolVal != 0;
        return S_OK;
    case DISPID_DropTarget:
        FProps.DropTarget = v.boolVal != 0;
        // The property is kept even without a face, but the widget is told just when it exists.
        if (FForm.Face()) FForm.Face()->setAcceptDrops(FProps.DropTarget);
        return S_OK;
    case DISPID_HelpFile:
        FProps.HelpFile = BstrToUtf8(v.bstrVal);
        return S_OK;
    case DISPID_DoubleBuffered:
        FProps.DoubleBuffered = v.boolVal != 0;
        return S_OK;
    case DISPID_Cursor:
        // The host's number is stored as given. A code that CursorOf does not know shows an arrow,
        // yet still reads back unchanged.
        FProps.Cursor = v.iVal;
        if (FForm.Face()) FForm.Face()->setCursor(CursorOf(FProps.Cursor));
        return S_OK;
    case DISPID_Visible:
        // Nothing is remembered for a later face: without one the call succeeds and has no effect.
        if (FForm.Face()) FForm.Face()->setVisible(v.boolVal != 0);
        return S_OK;
    case DISPID_Enabled:
        if (FForm.Face()) FForm.Face()->setEnabled(v.boolVal != 0);
        return S_OK;
    default:
        SetErrorInfo(ErrorSource, std::string(m.Name) + " is not available in this control");
        return E_NOTIMPL;
    }
}

std::string TMorvisXMControl::Translate(const std::string& text) {
    if (FDesigning) return {};
    // With nobody listening the text is its own translation, and the trip through a COM string is
    // saved.
    if (!FEvents.HasSink()) return text;
    BSTR s = BstrFromUtf8(text);
    // The host may free the string and put another in its place through the reference. Whatever
    // the variable holds afterwards belongs to this function, which copies it and frees it.
    Fire(tlb::DISPID_OnTranslate, {VarRef(VT_BSTR, &s)});
    std::string out = BstrToUtf8(s);
    SysFreeString(s);
    return out;
}

void TMorvisXMControl::BindEvents() {
    using namespace tlb;
    // Every handler below sends the form's variables by reference, so the host's answers land in
    // them directly. If no host is connected, the starting values set here stand as the answer.
    FForm.OnTranslate = [this](void*, std::string& text) { text = Translate(text); };
    FForm.OnNeedTool = [this](void*, int32_t index, ::TxCutterType& type, double& dia, double& len,
                              double& off, double& flute, double& angle) {
        // Each tool starts from nothing, its angle too, so no tool inherits the last one's.
        angle = 0;
        // The event passes a 32-bit integer by reference, so the enum goes through a local of that
        // exact size and is converted back afterwards.
        int32_t t = type;
        Fire(DISPID_OnNeedTool, {VarI4(index), VarRef(VT_I4, &t), VarRef(VT_R8, &dia), VarRef(VT_R8, &len),
                                 VarRef(VT_R8, &off), VarRef(VT_R8, &flute), VarRef(VT_R8, &angle)});
        // The host can write whatever number it likes, so it is brought into the range of known
        // cutters before the cast.
        type = static_cast<::TxCutterType>(std::clamp<int32_t>(t, ::ctxSlot, ::ctxUnknown));
    };
    FForm.OnCurrentTool = [this](void*, int32_t& tool) {
        tool = 0;
        Fire(DISPID_OnCurrentTool, {VarRef(VT_I4, &tool)});
    };
    FForm.OnMaterialPos = [this](void*, double& px, double& py, double& dx, double& dy, double& dz) {
        // The defaults are set before the event, for a host that does not answer, and again if it
        // answers zero for all five values. A single value other than zero is enough to keep the
        // host's answer, with its zeros.
        const auto defaults = [&] { px = 50, py = 50, dx = 100, dy = 100, dz = 10; };
        defaults();
        Fire(DISPID_OnMaterialPos, {VarRef(VT_R8, &px), VarRef(VT_R8, &py), VarRef(VT_R8, &dx),
                                    VarRef(VT_R8, &dy), VarRef(VT_R8, &dz)});
        if (px == 0 && py == 0 && dx == 0 && dy == 0 && dz == 0) defaults();
    };
    FForm.OnOffsets = [this](void*, double& x, double& y, double& z) {
        // Cleared first, so that an unanswered event means no offset and not whatever the caller's
        // variables held.
        x = y = z = 0;
        Fire(DISPID_OnOffsets, {VarRef(VT_R8, &x), VarRef(VT_R8, &y), VarRef(VT_R8, &z)});
    };
    FForm.OnBilletPosChange = [this](void*, double x, double y) {
        Fire(DISPID_OnBilletPosChange, {VarR8(x), VarR8(y)});
    };
    FForm.OnPosChange = [this](void*) { Fire(DISPID_OnPosChange); };
    FForm.OnEndNavigate = [this](void*) { Fire(DISPID_OnEndNavigate); };
    FForm.OnNeedEditor = [this](void*, int32_t line) { Fire(DISPID_OnNeedEditor, {VarI4(line)}); };
    FForm.OnButtonChange = [this](void*, ::TxClickBtn& button) {
        int32_t b = button;
        Fire(DISPID_OnButtonChange, {VarRef(VT_I4, &b)});
    };
    FForm.OnForceStop = [this](void*, const std::string& message) {
        VARIANT text = VarStr(message);
        Fire(DISPID_OnForceStop, {text});
        // VarStr makes a string that this handler owns. The argument list holds a plain copy of
        // the same pointer, so it is freed once, here, after the event has returned.
        VariantClear(&text);
    };
}

void TMorvisXMControl::ShutDown() {
    // The destructor calls this too, so a repeated call must neither close the form again nor send
    // a second OnDestroy.
    if (FShutDown) return;
    FShutDown = true;
    // A failed settings write or a broken view must not reach the host: the old file stays (writes
    // go through a temporary file), the cadencer still stops and the host still hears of the end.
    try {
        FForm.shutDown();
    } catch (...) {
    }
    FreeHelpHook();
    // The clock stops before the host is told, so no animation advances while the host handles
    // OnDestroy.
    FForm.GLCadencer.SetEnabled(false);
    // Sent before FDestroyed is set and before the sinks are let go, otherwise the host would not
    // hear it. A designer is not told.
    if (!FDesigning) FEvents.Fire(tlb::DISPID_OnDestroy, {});
    FDestroyed = true;
    FEvents.Disconnect();
}

void TMorvisXMControl::MakeHelpHook() {
    // A file name that is already set marks the work as done, so SetHandles and Mode can both call
    // this. The name stays after FreeHelpHook, so the hook is not made again later.
    if (!HelpHookFile.empty()) return;
    // The help file sits beside the program that runs the control: Host.exe leads to Host.chm in
    // the same folder.
    HelpHookFile = vcl::ChangeFileExt(vcl::Application.ExeName(), ".chm");
    // One application serves host and control: the host's own help handler stays when it has one.
    if (!vcl::Application.OnHelp) {
        // The handler holds its own copy of the name and does not refer to this control.
        const std::string file = HelpHookFile;
        vcl::Application.OnHelp = [file](int32_t context) { vcl::Application.HelpTopic(file, context); };
        FHelpHookInstalled = true;
    }
}

void TMorvisXMControl::FreeHelpHook() {
    // Clears the handler just when this control put it there; running it twice does no harm, as
    // the flag is reset.
    if (FHelpHookInstalled) vcl::Application.OnHelp = nullptr;
    FHelpHookInstalled = false;
}

void TMorvisXMControl::ApplyColor() {
    QWidget* face = FForm.Face();
    // System colours (high byte set) keep the style's own background.
    if (!face || (uint32_t(FProps.Color) & 0xFF000000u)) return;
    // Red is in the lowest byte, then green, then blue: 0x0080FF gives red 255, green 128 and blue
    // 0.
    const uint32_t c = uint32_t(FProps.Color);
    QPalette pal = face->palette();
    pal.setColor(QPalette::Window, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    face->setPalette(pal);
    // A child widget normally leaves its background to its parent, so without this the new colour
    // would not show.
    face->setAutoFillBackground(true);
}

QCursor TMorvisXMControl::CursorOf(int16_t Cursor) {
    // Codes without a shape of their own here, the starting value 0 among them, give the ordinary
    // arrow.
    switch (Cursor) {
    case -3:
        return Qt::CrossCursor;
    case -4:
        return Qt::IBeamCursor;
    case -11:
        return Qt::WaitCursor;
    case -21:
        return Qt::PointingHandCursor;
    case -22:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void TMorvisXMControl::BindFormEvents() {
    QWidget* face = FForm.Face();
    // No face means no widget to watch, and the control then sends none of the form's own events.
    if (!face) return;
    FFormFilter = std::make_unique<TEventFilter>([this](QObject* o, QEvent* e) { return FormEvent(o, e); });
    // Installed on the application and not on the face, because keys go to whichever child has the
    // focus and activation goes to the top window.
    qApp->installEventFilter(FFormFilter.get());
}

// The form's own events go to the host: activation, clicks, paint, and every character key of the
// form and its children (the form previews them); the host's answer replaces the character.
bool TMorvisXMControl::FormEvent(QObject* o, QEvent* e) {
    using namespace tlb;
    QWidget* face = FForm.Face();
    auto* w = qobject_cast<QWidget*>(o);
    // The filter runs for every object of the program, so most events leave here or at the tests
    // below. After the end nothing more is reported.
    if (!face || !w || FDestroyed) return false;
    if (o == face) {
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
            // A press that is dragged off the form and released outside is not a click. The result
            // is false here as in the cases below: the host is informed, but the form still
            // handles the event.
            if (face->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint()))
                Fire(DISPID_OnClick);
            return false;
        case QEvent::MouseButtonDblClick:
            Fire(DISPID_OnDblClick);
            return false;
        case QEvent::Paint:
            Fire(DISPID_OnPaint);
            return false;
        default:
            break;
        }
    }
    // Once embedded, the form is activated through the window that contains it, so that window's
    // events are reported. A form that is its own window is covered by the same test.
    if (w == face->window() && (o != face || face->isWindow())) {
        if (e->type() == QEvent::WindowActivate) Fire(DISPID_OnActivate);
        if (e->type() == QEvent::WindowDeactivate) Fire(DISPID_OnDeactivate);
        return false;
    }
    // Checked before anything is sent: a replacement on its way must pass untouched, and a host
    // that has turned KeyPreview off is not asked.
    if (e->type() != QEvent::KeyPress || FResending || !FProps.KeyPreview) return false;
    if (o != face && !face->isAncestorOf(w)) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const QString text = k->text();
    // Keys without exactly one printable character, such as arrows, Enter or Backspace, go
    // straight to the form.
    if (text.size() != 1 || !text[0].isPrint()) return false;
    int16_t key = int16_t(text[0].unicode());
    const int16_t given = key;
    Fire(DISPID_OnKeyPress, {VarRef(VT_I2, &key)});
    // An unchanged character needs no new event; the typed one continues to its child.
    if (key == given) return false;
    // Zero from the host swallows the key: nothing is sent on, and the typed event is consumed
    // below.
    if (key != 0) {
        // The host's character goes to the same child in place of the typed one.
        FResending = true;
        // The new event carries the character as text with key code 0, so a child that reads the
        // text takes it, while one that looks for a key code sees none. Typing "a" with the host
        // answering "A" enters "A".
        QKeyEvent replaced(QEvent::KeyPress, 0, k->modifiers(), QString(QChar(char16_t(key))));
        QApplication::sendEvent(o, &replaced);
        FResending = false;
    }
    // The typed character has been replaced or swallowed, so it must not arrive as well.
    return true;
}
} // namespace

double TMorvisFormXM::FeedOverrideOf(double a) {
    // A turn of 270 degrees covers 0 to 150 percent, and an angle may be given either way round:
    // -180 and 180 both give 100. In the dead part of the circle, 10 degrees would give 194 and is
    // held at 150. Zero degrees is 0 percent.
    return std::clamp(a > 0 ? (360 - a) / 270 * 150 : std::abs(a) / 270 * 150, 0.0, 150.0);
}

double TMorvisFormXM::SpeedOverrideOf(double a) {
    // The same 270 degrees cover 50 to 120 percent: 0 gives 50, -135 gives 85 and 90 gives 270 /
    // 270 * 70 + 50 = 120. Beyond the ends the value is held at the limit.
    return std::clamp(a > 0 ? (360 - a) / 270 * 70 + 50 : std::abs(a) / 270 * 70 + 50, 50.0, 120.0);
}

HRESULT CreateMorvisFormXM(const IID& iid, void** object) {
    // A failure while the form is being built becomes an error code with its text, like a failure
    // in a member.
    return Guarded([&] {
        auto* control = new TMorvisXMControl;
        // Holds the control during the query. If the interface is found, the caller's reference
        // remains after the release; if not, the release drops the last reference and the control
        // goes away.
        control->AddRef();
        const HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    });
}

int32_t LiveControls() {
    // Zero means that no control made here is still alive.
    return gControls.load();
}

} // namespace activex
