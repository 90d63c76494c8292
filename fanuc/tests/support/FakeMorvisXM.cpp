/*
 * Answers calls made on a machine-view control and keeps a text trace of them that tests can
 * compare. Early-bound members append their entry through Log, while Invoke and GetCameraPosHint
 * append theirs directly. The stored values are shared by both routes, so a Mode put through
 * Invoke is what get_Mode then returns. Events travel the other way: a client gets FEvents from
 * FindConnectionPoint, and Fire or FireButtonChange sends through that same object, so a sink has
 * to be connected before the event is fired.
 */
#include "fanuc/tests/support/FakeMorvisXM.h"

#include "platform/rtl/NumberText.h"

#include <algorithm>

namespace tlb = MorvisXM_TLB;

namespace cvtest {

TFakeMorvisXM::TFakeMorvisXM() : FEvents(*this, com::MakeGUID(tlb::DIID_IMorvisFormXMEvents)) {}

// Disconnect runs in the destructor body, while FEvents and the other members still exist.
TFakeMorvisXM::~TFakeMorvisXM() {
    FEvents.Disconnect();
}

bool TFakeMorvisXM::Called(const std::string& Entry) const {
    return std::find(Calls.begin(), Calls.end(), Entry) != Calls.end();
}

void TFakeMorvisXM::FireButtonChange(int32_t Button) {
    FEvents.Fire(tlb::DISPID_OnButtonChange, {com::VarI4(Button)});
}

void TFakeMorvisXM::Fire(int32_t Id, std::vector<com::VARIANT> Args) {
    FEvents.Fire(Id, std::move(Args));
}

com::HRESULT TFakeMorvisXM::get_MachineDLL(com::BSTR* Value) {
    *Value = com::BstrFromUtf8(MachineDLL);
    return Log("get_MachineDLL");
}

com::HRESULT TFakeMorvisXM::Linear(double X, double Y, double Z) {
    return Log("Linear(" + vcl::FloatToStr(X) + "," + vcl::FloatToStr(Y) + "," + vcl::FloatToStr(Z) + ")");
}

// The IUnknown, IDispatch and control ids share one cast so that they give the same pointer, as
// COM identity requires. The explicit casts matter because the bases lie at different addresses.
// Each success adds a reference that the caller must release.
com::HRESULT TFakeMorvisXM::QueryInterface(const com::IID& iid, void** object) {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == com::MakeGUID(tlb::IID_IMorvisFormXM))
        *object = static_cast<tlb::IMorvisFormXM*>(this);
    else if (iid == com::IID_IHostedControl)
        *object = static_cast<com::IHostedControl*>(this);
    else if (iid == com::IID_IConnectionPointContainer)
        *object = static_cast<com::IConnectionPointContainer*>(this);
    if (*object == nullptr) return com::E_NOINTERFACE;
    AddRef();
    return com::S_OK;
}

com::HRESULT TFakeMorvisXM::GetTypeInfoCount(uint32_t* count) {
    *count = 0;
    return com::S_OK;
}

com::HRESULT TFakeMorvisXM::Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t flags,
                                   com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO*,
                                   uint32_t*) {
    // A null field with a known id means AutoDatum, the one boolean here; the other two are
    // reached through the pointer.
    int32_t* field = id == tlb::DISPID_Mode ? &Mode : id == tlb::DISPID_WorkHolder ? &WorkHolder : nullptr;
    if (field == nullptr && id != tlb::DISPID_AutoDatum) return com::DISP_E_MEMBERNOTFOUND;
    // Whatever is not a property put is treated as a get. A rejected put returns before anything
    // is stored or recorded.
    if (flags & com::DISPATCH_PROPERTYPUT) {
        if (params == nullptr || params->cArgs != 1) return com::DISP_E_BADPARAMCOUNT;
        com::VARIANT value;
        // Converting to a 32-bit integer lets one path serve numbers and booleans; any non-zero
        // result turns AutoDatum on.
        if (com::FAILED(com::VariantChangeType(&value, &params->rgvarg[0], com::VT_I4)))
            return com::DISP_E_TYPEMISMATCH;
        if (field != nullptr)
            *field = value.lVal;
        else
            AutoDatum = value.lVal != 0;
        Calls.push_back("put " + std::to_string(id) + "=" + std::to_string(value.lVal));
        return com::S_OK;
    }
    Calls.push_back("get " + std::to_string(id));
    if (result != nullptr) *result = field != nullptr ? com::VarI4(*field) : com::VarBool(AutoDatum);
    return com::S_OK;
}

com::HRESULT TFakeMorvisXM::SetParentWidget(QWidget* parent) {
    Parent = parent;
    return Log("SetParentWidget");
}

com::HRESULT TFakeMorvisXM::FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) {
    if (iid != com::MakeGUID(tlb::DIID_IMorvisFormXMEvents)) return com::CONNECT_E_NOCONNECTION;
    *point = &FEvents;
    FEvents.AddRef();
    return com::S_OK;
}

com::HRESULT TFakeMorvisXM::GetCameraPosHint(int32_t A1, com::BSTR* A2) {
    Calls.push_back("GetCameraPosHint(" + std::to_string(A1) + ")");
    // Uses find rather than indexing so that asking for an unknown index does not add it to Hints;
    // such an index yields an empty string and still succeeds.
    const auto found = Hints.find(A1);
    *A2 = com::BstrFromUtf8(found != Hints.end() ? found->second : std::string());
    return com::S_OK;
}

com::HRESULT TFakeMorvisXM::get_AutoDatum(com::VARIANT_BOOL* Value) {
    *Value = AutoDatum ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return Log("get_AutoDatum");
}

com::HRESULT TFakeMorvisXM::get_Mode(int32_t* Value) {
    *Value = Mode;
    return Log("get_Mode");
}

com::HRESULT TFakeMorvisXM::get_WorkHolder(int32_t* Value) {
    *Value = WorkHolder;
    return Log("get_WorkHolder");
}

com::HRESULT TFakeMorvisXM::MSelectBtn(int32_t A1) {
    return Log("MSelectBtn(" + std::to_string(A1) + ")");
}

// The first two arguments are left out of the entry: A3 = 2 with A4 true gives
// "MSetCameraPos(2,left)".
com::HRESULT TFakeMorvisXM::MSetCameraPos(int32_t, int32_t, int32_t A3, com::VARIANT_BOOL A4) {
    return Log("MSetCameraPos(" + std::to_string(A3) + (A4 ? ",left)" : ",right)"));
}

com::HRESULT TFakeMorvisXM::put_IniFile(com::BSTR Value) {
    IniFile = com::BstrToUtf8(Value);
    return Log("put_IniFile");
}

com::HRESULT TFakeMorvisXM::put_Caption(com::BSTR Value) {
    Caption = com::BstrToUtf8(Value);
    return Log("put_Caption");
}

com::HRESULT TFakeMorvisXM::put_MachineDLL(com::BSTR Value) {
    MachineDLL = com::BstrToUtf8(Value);
    return Log("put_MachineDLL");
}

} // namespace cvtest
