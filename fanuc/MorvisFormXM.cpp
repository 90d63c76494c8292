#include "fanuc/MorvisFormXM.h"

#include "core/MorvisXM_TLB.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Hosting.h"
#include "platform/com/Registration.h"

namespace tlb = MorvisXM_TLB;

std::function<com::IUnknown*()> TMorvisFormXM::CreateHook;

// Takes the events of the control; only the button change has a handler in the emulated controls.
class TMorvisFormXM::TSink final : public com::TEventSink {
public:
    explicit TSink(TMorvisFormXM& Owner)
        : com::TEventSink(com::MakeGUID(tlb::DIID_IMorvisFormXMEvents)), FOwner(&Owner) {}
    void Detach() { FOwner = nullptr; }

    com::HRESULT Invoke(com::DISPID Id, const com::IID&, com::LCID, uint16_t, com::DISPPARAMS* Params,
                        com::VARIANT*, com::EXCEPINFO*, uint32_t*) override {
        if (FOwner == nullptr || Id != tlb::DISPID_OnButtonChange || Params == nullptr || Params->cArgs != 1)
            return com::S_OK;
        com::VARIANT button;
        if (com::FAILED(com::VariantChangeType(&button, &Params->rgvarg[0], com::VT_I4))) return com::S_OK;
        if (FOwner->OnButtonChange) FOwner->OnButtonChange(FOwner, button.lVal);
        return com::S_OK;
    }

private:
    TMorvisFormXM* FOwner;
};

std::unique_ptr<TMorvisFormXM> TMorvisFormXM::Create(QWidget* Parent) {
    com::IUnknown* control = nullptr;
    if (CreateHook) {
        control = CreateHook();
    } else {
        void* object = nullptr;
        if (com::SUCCEEDED(com::CoCreateInstance(com::MakeGUID(tlb::CLASS_MorvisFormXM), nullptr,
                                                 com::MakeGUID(tlb::IID_IMorvisFormXM), &object)))
            control = static_cast<tlb::IMorvisFormXM*>(object);
    }
    if (control == nullptr) return nullptr;
    auto form = std::make_unique<TMorvisFormXM>(control, Parent);
    control->Release();
    if (!form->Valid()) return nullptr;
    return form;
}

TMorvisFormXM::TMorvisFormXM(com::IUnknown* Control, QWidget* Parent) {
    if (Control == nullptr) return;
    void* object = nullptr;
    if (com::FAILED(Control->QueryInterface(com::MakeGUID(tlb::IID_IMorvisFormXM), &object))) return;
    FControl = static_cast<tlb::IMorvisFormXM*>(object);
    object = nullptr;
    if (com::SUCCEEDED(Control->QueryInterface(com::IID_IHostedControl, &object))) {
        FHosted = static_cast<com::IHostedControl*>(object);
        FHosted->SetParentWidget(Parent);
    }
    object = nullptr;
    if (com::SUCCEEDED(Control->QueryInterface(com::IID_IConnectionPointContainer, &object))) {
        auto* container = static_cast<com::IConnectionPointContainer*>(object);
        com::IConnectionPoint* point = nullptr;
        if (com::SUCCEEDED(
                container->FindConnectionPoint(com::MakeGUID(tlb::DIID_IMorvisFormXMEvents), &point))) {
            FSink = new TSink(*this);
            FSink->AddRef();
            if (com::FAILED(point->Advise(FSink, &FCookie))) FCookie = 0;
            point->Release();
        }
        container->Release();
    }
}

TMorvisFormXM::~TMorvisFormXM() {
    if (FSink != nullptr) {
        // The control may still fire while it goes (its destroy event): nothing reaches this object.
        FSink->Detach();
        if (FControl != nullptr && FCookie != 0) {
            void* object = nullptr;
            if (com::SUCCEEDED(FControl->QueryInterface(com::IID_IConnectionPointContainer, &object))) {
                auto* container = static_cast<com::IConnectionPointContainer*>(object);
                com::IConnectionPoint* point = nullptr;
                if (com::SUCCEEDED(container->FindConnectionPoint(
                        com::MakeGUID(tlb::DIID_IMorvisFormXMEvents), &point))) {
                    point->Unadvise(FCookie);
                    point->Release();
                }
                container->Release();
            }
        }
    }
    if (FHosted != nullptr) FHosted->Release();
    if (FControl != nullptr) FControl->Release();
    if (FSink != nullptr) FSink->Release();
}

void TMorvisFormXM::Check(com::HRESULT Result, const char* Member) {
    if (com::SUCCEEDED(Result)) return;
    std::string source, description;
    LastError = std::string(Member) + ": " +
                (com::GetErrorInfo(source, description) ? description : std::string("failed"));
}

#define CV_CALL(member, ...)                                                                                 \
    do {                                                                                                     \
        if (FControl != nullptr) Check(FControl->member(__VA_ARGS__), #member);                              \
    } while (false)

void TMorvisFormXM::MBilletMaterial() {
    CV_CALL(MBilletMaterial);
}
void TMorvisFormXM::MBaseType() {
    CV_CALL(MBaseType);
}
void TMorvisFormXM::MDefBilletPos() {
    CV_CALL(MDefBilletPos);
}
void TMorvisFormXM::MSelectBtn(int32_t Button) {
    CV_CALL(MSelectBtn, Button);
}
void TMorvisFormXM::MPosAutoDatum() {
    CV_CALL(MPosAutoDatum);
}
void TMorvisFormXM::MTurboOptions() {
    CV_CALL(MTurboOptions);
}
void TMorvisFormXM::MNavSettings() {
    CV_CALL(MNavSettings);
}
void TMorvisFormXM::MGraphicInfo() {
    CV_CALL(MGraphicInfo);
}
void TMorvisFormXM::MSetCameraPos(int32_t X, int32_t Y, int32_t Index, bool LeftButton) {
    CV_CALL(MSetCameraPos, X, Y, Index, LeftButton ? com::VARIANT_TRUE : com::VARIANT_FALSE);
}

std::string TMorvisFormXM::GetCameraPosHint(int32_t Index) {
    if (FControl == nullptr) return {};
    com::BSTR text = nullptr;
    Check(FControl->GetCameraPosHint(Index, &text), "GetCameraPosHint");
    std::string hint = com::BstrToUtf8(text);
    com::SysFreeString(text);
    return hint;
}

namespace {
template <class TPut> void PutText(TPut put, const std::string& text) {
    com::BSTR value = com::BstrFromUtf8(text);
    put(value);
    com::SysFreeString(value);
}
} // namespace

void TMorvisFormXM::SetIniFile(const std::string& File) {
    if (FControl != nullptr)
        PutText([this](com::BSTR v) { Check(FControl->put_IniFile(v), "IniFile"); }, File);
}
void TMorvisFormXM::SetCaption(const std::string& Text) {
    if (FControl != nullptr)
        PutText([this](com::BSTR v) { Check(FControl->put_Caption(v), "Caption"); }, Text);
}
void TMorvisFormXM::SetMachineDLL(const std::string& File) {
    if (FControl != nullptr)
        PutText([this](com::BSTR v) { Check(FControl->put_MachineDLL(v), "MachineDLL"); }, File);
}

com::HRESULT TMorvisFormXM::Put(int32_t DispId, int32_t Type, int32_t Value) {
    if (FControl == nullptr) return com::E_POINTER;
    com::VARIANT value = Type == com::VT_BOOL ? com::VarBool(Value != 0) : com::VarI4(Value);
    com::DISPID named = com::DISPID_PROPERTYPUT;
    com::DISPPARAMS params{&value, &named, 1, 1};
    com::EXCEPINFO info;
    const com::HRESULT hr = FControl->Invoke(DispId, com::IID_NULL, tlb::MorvisXMLcid,
                                             com::DISPATCH_PROPERTYPUT, &params, nullptr, &info, nullptr);
    if (com::FAILED(hr)) LastError = com::BstrToUtf8(info.bstrDescription);
    com::SysFreeString(info.bstrSource);
    com::SysFreeString(info.bstrDescription);
    return hr;
}

int32_t TMorvisFormXM::Get(int32_t DispId) {
    if (FControl == nullptr) return 0;
    com::DISPPARAMS params;
    com::VARIANT result;
    com::EXCEPINFO info;
    const com::HRESULT hr = FControl->Invoke(DispId, com::IID_NULL, tlb::MorvisXMLcid,
                                             com::DISPATCH_PROPERTYGET, &params, &result, &info, nullptr);
    com::SysFreeString(info.bstrSource);
    com::SysFreeString(info.bstrDescription);
    com::VARIANT number;
    const bool ok =
        com::SUCCEEDED(hr) && com::SUCCEEDED(com::VariantChangeType(&number, &result, com::VT_I4));
    com::VariantClear(&result);
    return ok ? number.lVal : 0;
}

int32_t TMorvisFormXM::GetMode() {
    return Get(tlb::DISPID_Mode);
}
void TMorvisFormXM::SetMode(int32_t Value) {
    Put(tlb::DISPID_Mode, com::VT_I4, Value);
}
bool TMorvisFormXM::GetAutoDatum() {
    return Get(tlb::DISPID_AutoDatum) != 0;
}
void TMorvisFormXM::SetAutoDatum(bool Value) {
    Put(tlb::DISPID_AutoDatum, com::VT_BOOL, Value ? 1 : 0);
}
int32_t TMorvisFormXM::GetWorkHolder() {
    return Get(tlb::DISPID_WorkHolder);
}
void TMorvisFormXM::SetWorkHolder(int32_t Value) {
    Put(tlb::DISPID_WorkHolder, com::VT_I4, Value);
}

void TMorvisFormXM::Show() {
    if (FHosted != nullptr) FHosted->Show();
}
void TMorvisFormXM::Hide() {
    if (FHosted != nullptr) FHosted->Hide();
}
