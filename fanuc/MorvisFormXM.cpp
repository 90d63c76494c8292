/*
 * Wraps a COM control that draws the machine and presents it to the program as an IViewMotion.
 * Calls run from TView through its Call template to the control's interface; events come back
 * through TSink::Invoke, which passes them to the view's callbacks or to OnButtonChange. The form
 * holds the references to the control, while the view and the sink hold plain pointers to the form
 * and are detached before it goes. Failures of the form's own calls leave a text in LastError; the
 * view's direct calls report theirs as false or a default value.
 */
#include "fanuc/MorvisFormXM.h"

#include "core/MorvisXM_TLB.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Hosting.h"
#include "platform/com/Registration.h"
#include "sim3d/ViewMotion.h"

namespace tlb = MorvisXM_TLB;

// When set, this supplies the control in place of CoCreateInstance. Create releases the reference
// it returns.
std::function<com::IUnknown*()> TMorvisFormXM::CreateHook;

namespace {

// Argument Index (first = 0) of an event; the arguments come last-first.
com::VARIANT* Arg(com::DISPPARAMS& Params, uint32_t Index) {
    // With 7 arguments, Index 0 reads rgvarg[6] and Index 6 reads rgvarg[0]. An index past the
    // count gives null, which the callers have to check.
    return Index < Params.cArgs ? &Params.rgvarg[Params.cArgs - 1 - Index] : nullptr;
}

int32_t ArgInt(com::DISPPARAMS& Params, uint32_t Index) {
    com::VARIANT* a = Arg(Params, Index);
    if (a == nullptr) return 0;
    // A by-reference integer is read directly; other kinds go through a conversion. A missing
    // argument or one that can't be converted counts as 0.
    if (a->vt == (com::VT_BYREF | com::VT_I4)) return *a->plVal;
    com::VARIANT number;
    return com::SUCCEEDED(com::VariantChangeType(&number, a, com::VT_I4)) ? number.lVal : 0;
}

// The caller's variable behind a by-reference argument, or a scratch value when it is not one.
template <class T> T& ArgRef(com::DISPPARAMS& Params, uint32_t Index, com::VARTYPE Type, T& Scratch) {
    // The handler's answer travels back through this reference into the variable of whoever fired
    // the event. The cast is unchecked, so Type has to name the variant type that matches T, such
    // as VT_R8 for double.
    com::VARIANT* a = Arg(Params, Index);
    if (a != nullptr && a->vt == (com::VT_BYREF | Type)) return *static_cast<T*>(a->byref);
    return Scratch;
}

} // namespace

// The drawing output's view on the control: the output's calls become the control's members, the
// control's requests the view's events.
class TMorvisFormXM::TView final : public IViewMotion {
public:
    explicit TView(TMorvisFormXM& Form) : FForm(&Form) {}
    ~TView() override {
        // The caller owns the view and may drop it before the form. Clearing FView then keeps the
        // sink from calling a deleted view.
        if (FForm != nullptr && FForm->FView == this) FForm->FView = nullptr;
    }
    // From here on Control() returns null, so the calls to the control do nothing and give false
    // or their default.
    void Detach() { FForm = nullptr; }

    // One event of the control; false when it is none of the drawing's.
    bool Event(com::DISPID Id, com::DISPPARAMS& P) {
        double d = 0;
        int32_t i = 0;
        switch (Id) {
        // The tool number comes in by value. The other six arguments are references that the
        // handler fills in for the control.
        case tlb::DISPID_OnNeedTool:
            if (OnNeedTool)
                OnNeedTool(ArgInt(P, 0), ArgRef(P, 1, com::VT_I4, i), ArgRef(P, 2, com::VT_R8, d),
                           ArgRef(P, 3, com::VT_R8, d), ArgRef(P, 4, com::VT_R8, d),
                           ArgRef(P, 5, com::VT_R8, d), ArgRef(P, 6, com::VT_R8, d));
            // True says that the event belongs to the drawing, even when no handler is set.
            return true;
        case tlb::DISPID_OnCurrentTool:
            if (OnCurrentTool) OnCurrentTool(ArgRef(P, 0, com::VT_I4, i));
            return true;
        case tlb::DISPID_OnOffsets:
            if (OnOffsets)
                OnOffsets(ArgRef(P, 0, com::VT_R8, d), ArgRef(P, 1, com::VT_R8, d),
                          ArgRef(P, 2, com::VT_R8, d));
            return true;
        case tlb::DISPID_OnMaterialPos:
            if (OnMaterialPos)
                OnMaterialPos(ArgRef(P, 0, com::VT_R8, d), ArgRef(P, 1, com::VT_R8, d),
                              ArgRef(P, 2, com::VT_R8, d), ArgRef(P, 3, com::VT_R8, d),
                              ArgRef(P, 4, com::VT_R8, d));
            return true;
        case tlb::DISPID_OnNeedEditor:
            if (OnNeedEditor) OnNeedEditor(ArgInt(P, 0));
            return true;
        case tlb::DISPID_OnPosChange:
            if (OnPosChange) OnPosChange();
            return true;
        case tlb::DISPID_OnForceStop: {
            // Takes the text only as a plain string argument; with any other type the handler
            // isn't called.
            com::VARIANT* a = Arg(P, 0);
            if (OnForceStop && a != nullptr && a->vt == com::VT_BSTR)
                OnForceStop(com::BstrToUtf8(a->bstrVal));
            return true;
        }
        default:
            return false;
        }
    }

    TMorvisFrame* Frame() override { return nullptr; }
    bool LoadMachine(const std::string& DLLName) override {
        // The window gave the control its machine already; only another library is loaded.
        if (Control() == nullptr) return false;
        // The getter hands over a string that the caller has to free, so it is copied and released
        // before the comparison.
        com::BSTR current = nullptr;
        Control()->get_MachineDLL(&current);
        const std::string loaded = com::BstrToUtf8(current);
        com::SysFreeString(current);
        // The names are compared character by character, so another spelling of the same path
        // counts as another library.
        if (loaded == DLLName) return true;
        FForm->SetMachineDLL(DLLName);
        return FForm->LastError.empty();
    }
    bool Linear(double X, double Y, double Z) override { return Call(&tlb::IMorvisFormXM::Linear, X, Y, Z); }
    bool Rapid(double X, double Y, double Z) override { return Call(&tlb::IMorvisFormXM::Rapid, X, Y, Z); }
    bool Arc(double X, double Y, double Z, double I, double J, double K, double R, double A,
             int32_t Plane) override {
        return Call(&tlb::IMorvisFormXM::Arc, X, Y, Z, I, J, K, R, A, Plane);
    }
    void HomeAxis(int32_t Axis) override { Call(&tlb::IMorvisFormXM::HomeAxis, Axis); }
    void LinearJog(int32_t Axis, double Value) override { Call(&tlb::IMorvisFormXM::LinearJog, Axis, Value); }
    void MoveRel(int32_t Axis, double Target) override { Call(&tlb::IMorvisFormXM::MoveRel, Axis, Target); }
    // The control's moves return when done.
    bool Moving() override { return false; }
    void Stop() override { Call(&tlb::IMorvisFormXM::Stop); }
    bool GetPos(double& X, double& Y, double& Z) override {
        // Two things can fail: the call itself, or the control's own answer in ok. Both have to
        // succeed before X, Y and Z count.
        com::VARIANT_BOOL ok = com::VARIANT_FALSE;
        return Call(&tlb::IMorvisFormXM::GetPos, &X, &Y, &Z, &ok) && ok != com::VARIANT_FALSE;
    }
    void GetLastXYZ(double& X, double& Y, double& Z) override {
        Call(&tlb::IMorvisFormXM::GetLastXYZ, &X, &Y, &Z);
    }
    void SetFeed(double F) override { Call(&tlb::IMorvisFormXM::put_Feed, F); }
    double Feed() override { return Read(&tlb::IMorvisFormXM::get_Feed, 0.0); }
    void SetMFO(double Percent) override { Call(&tlb::IMorvisFormXM::put_MFO, Percent); }
    void SetMSO(double Percent) override { Call(&tlb::IMorvisFormXM::put_MSO, Percent); }
    void SetCycle(int32_t State) override { Call(&tlb::IMorvisFormXM::put_CycleState, State); }
    void SetTurbo(bool On) override { Call(&tlb::IMorvisFormXM::put_Turbo, Bool(On)); }
    // Unlike most members here, this one goes through the form, which reads and writes the
    // property by its dispatch id.
    bool AutoDatum() override { return FForm != nullptr && FForm->GetAutoDatum(); }
    void SetAutoDatum(bool On) override {
        if (FForm != nullptr) FForm->SetAutoDatum(On);
    }
    void AutoDatumPos(double& X, double& Y, double& Z) override {
        Call(&tlb::IMorvisFormXM::AutoDatumPos, &X, &Y, &Z);
    }
    void SetTool(int32_t Tool) override { Call(&tlb::IMorvisFormXM::SetTool, Tool); }
    void ToolDataChanged(int32_t Tool) override { Call(&tlb::IMorvisFormXM::ToolDataChanged, Tool); }
    void SetSpindle(int32_t Direction) override { Call(&tlb::IMorvisFormXM::DoSpindle, Direction); }
    void SetSpeed(double Speed) override { Call(&tlb::IMorvisFormXM::put_Speed, Speed); }
    double Speed() override { return Read(&tlb::IMorvisFormXM::get_Speed, 0.0); }
    bool GuardOpen() override {
        return Read(&tlb::IMorvisFormXM::get_GuardOpen, com::VARIANT_BOOL(com::VARIANT_FALSE)) !=
               com::VARIANT_FALSE;
    }
    void SetGuardOpen(bool Open) override { Call(&tlb::IMorvisFormXM::put_GuardOpen, Bool(Open)); }
    void SetBillet(double PosX, double PosY, double SizeX, double SizeY, double SizeZ) override {
        Call(&tlb::IMorvisFormXM::SetBilletSizePos, PosX, PosY, SizeX, SizeY, SizeZ);
    }
    void SetCurrentLine(int32_t Line) override { Call(&tlb::IMorvisFormXM::put_CurrentLineNumber, Line); }
    void UpdateGM(double G, double M) override {
        // The casts drop the fraction: a G of 54.1 reaches the control as 54.
        Call(&tlb::IMorvisFormXM::UpdateGM, static_cast<int32_t>(G), static_cast<int32_t>(M));
    }
    void ShowDatum() override { Call(&tlb::IMorvisFormXM::ShowDatum); }
    void RedrawDatum() override { ShowDatum(); }
    std::string VersionText() override {
        com::BSTR text = nullptr;
        if (!Call(&tlb::IMorvisFormXM::GetVersionInfo, &text)) return {};
        std::string version = com::BstrToUtf8(text);
        com::SysFreeString(text);
        return version;
    }
    void SetCaption(const std::string& Caption) override {
        if (FForm != nullptr) FForm->SetCaption(Caption);
    }
    void SetIniFile(const std::string& IniFile) override {
        if (FForm != nullptr) FForm->SetIniFile(IniFile);
    }
    // The control's unit property takes 0 for metric and 1 otherwise.
    void SetMetric(bool Metric) override { Call(&tlb::IMorvisFormXM::put_Units, Metric ? 0 : 1); }
    void HighLite(int32_t CNCLine) override { Call(&tlb::IMorvisFormXM::HighLite, CNCLine); }
    bool SaveBitmap(const std::string& FileName) override {
        // An input string stays the caller's, so it is freed after the call whether or not the
        // call succeeded.
        com::BSTR name = com::BstrFromUtf8(FileName);
        const bool ok = Call(&tlb::IMorvisFormXM::SaveBitmap, name);
        com::SysFreeString(name);
        return ok;
    }

private:
    // The single place where the view reaches the control. It is null after Detach, and Call
    // checks for that each time.
    tlb::IMorvisFormXM* Control() const { return FForm != nullptr ? FForm->FControl : nullptr; }
    // COM's true is -1 and not 1, so a C++ bool is translated and not just cast.
    static com::VARIANT_BOOL Bool(bool On) { return On ? com::VARIANT_TRUE : com::VARIANT_FALSE; }
    // The member's parameter types and the argument types are deduced separately, so an argument
    // may differ from its parameter and is converted at the call. The result is true only if there
    // is a control and it reports success.
    template <class... TParams, class... TArgs>
    bool Call(com::HRESULT (tlb::IMorvisFormXM::*Member)(TParams...), TArgs... Args) {
        tlb::IMorvisFormXM* control = Control();
        return control != nullptr && com::SUCCEEDED((control->*Member)(Args...));
    }
    // On failure the default is returned, even if the control has already written something into
    // value.
    template <class T> T Read(com::HRESULT (tlb::IMorvisFormXM::*Member)(T*), T Default) {
        T value = Default;
        return Call(Member, &value) ? value : Default;
    }

    TMorvisFormXM* FForm;
};

// Takes the events of the control: the button change for the window, the drawing's requests for its
// view.
class TMorvisFormXM::TSink final : public com::TEventSink {
public:
    // The base class gets the id of the event interface, the same id the form uses to find the
    // connection point.
    explicit TSink(TMorvisFormXM& Owner)
        : com::TEventSink(com::MakeGUID(tlb::DIID_IMorvisFormXMEvents)), FOwner(&Owner) {}
    // The sink is reference-counted and the control may keep it longer than the form lives; after
    // this, Invoke ignores what arrives.
    void Detach() { FOwner = nullptr; }

    com::HRESULT Invoke(com::DISPID Id, const com::IID&, com::LCID, uint16_t, com::DISPPARAMS* Params,
                        com::VARIANT*, com::EXCEPINFO*, uint32_t*) override {
        // Events are answered with S_OK in every case, so the control doesn't learn whether
        // anything handled them.
        if (FOwner == nullptr || Params == nullptr) return com::S_OK;
        if (Id != tlb::DISPID_OnButtonChange) {
            // Without a drawing view the event is dropped.
            if (FOwner->FView != nullptr) FOwner->FView->Event(Id, *Params);
            return com::S_OK;
        }
        // The button event carries exactly one argument, the button's number; any other count is
        // ignored.
        if (Params->cArgs != 1) return com::S_OK;
        if (FOwner->OnButtonChange) FOwner->OnButtonChange(FOwner, ArgInt(*Params, 0));
        return com::S_OK;
    }

private:
    TMorvisFormXM* FOwner;
};

// Returns null when no control can be made or when the form reports itself invalid.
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
    // The form has taken its own references through QueryInterface, so the one from creation is
    // given back here, also when the form turns out invalid.
    control->Release();
    if (!form->Valid()) return nullptr;
    return form;
}

// Only the main interface is required, and without it FControl stays null. Hosting and events are
// optional: a control lacking them still works, but without a window to show or without
// notifications.
TMorvisFormXM::TMorvisFormXM(com::IUnknown* Control, QWidget* Parent) {
    if (Control == nullptr) return;
    void* object = nullptr;
    if (com::FAILED(Control->QueryInterface(com::MakeGUID(tlb::IID_IMorvisFormXM), &object))) return;
    FControl = static_cast<tlb::IMorvisFormXM*>(object);
    object = nullptr;
    if (com::SUCCEEDED(Control->QueryInterface(com::IID_IHostedControl, &object))) {
        FHosted = static_cast<com::IHostedControl*>(object);
        // The window is hosted through this interface, so the parent is handed over as soon as it
        // is found.
        FHosted->SetParentWidget(Parent);
    }
    object = nullptr;
    if (com::SUCCEEDED(Control->QueryInterface(com::IID_IConnectionPointContainer, &object))) {
        auto* container = static_cast<com::IConnectionPointContainer*>(object);
        com::IConnectionPoint* point = nullptr;
        if (com::SUCCEEDED(
                container->FindConnectionPoint(com::MakeGUID(tlb::DIID_IMorvisFormXMEvents), &point))) {
            FSink = new TSink(*this);
            // The form's own reference to the sink, given back at the end of the destructor.
            FSink->AddRef();
            // A cookie of 0 stands for no connection, and the destructor then skips Unadvise.
            if (com::FAILED(point->Advise(FSink, &FCookie))) FCookie = 0;
            point->Release();
        }
        container->Release();
    }
}

// The order matters: the view and the sink are cut off first, then the event connection is ended
// while FControl can still be queried, and only then are the references released.
TMorvisFormXM::~TMorvisFormXM() {
    if (FView != nullptr) FView->Detach();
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
    // Released after the control, so the sink still exists if letting go of the control fires an
    // event.
    if (FSink != nullptr) FSink->Release();
}

// Builds a text such as "Caption: failed" when COM has no description to offer. A success leaves
// LastError untouched, so it holds the latest failure and not the state of the latest call.
void TMorvisFormXM::Check(com::HRESULT Result, const char* Member) {
    if (com::SUCCEEDED(Result)) return;
    std::string source, description;
    LastError = std::string(Member) + ": " +
                (com::GetErrorInfo(source, description) ? description : std::string("failed"));
}

// Turns the member's name into the text for Check and does nothing without a control. The do-while
// makes the macro a single statement, so it also fits under an if without braces.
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
    // The control allocates the hint, and it is freed here once copied.
    com::BSTR text = nullptr;
    Check(FControl->GetCameraPosHint(Index, &text), "GetCameraPosHint");
    std::string hint = com::BstrToUtf8(text);
    com::SysFreeString(text);
    return hint;
}

namespace {
// The string lives just for the length of the put call. The caller passes the call as a lambda, so
// one helper serves different properties.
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

// Sets a property by its dispatch id. VT_BOOL turns any nonzero Value into true, and every other
// Type is sent as a 32-bit integer.
com::HRESULT TMorvisFormXM::Put(int32_t DispId, int32_t Type, int32_t Value) {
    if (FControl == nullptr) return com::E_POINTER;
    com::VARIANT value = Type == com::VT_BOOL ? com::VarBool(Value != 0) : com::VarI4(Value);
    // Automation requires the new value of a property put to be a named argument with this id;
    // without it a control may refuse the call.
    com::DISPID named = com::DISPID_PROPERTYPUT;
    com::DISPPARAMS params{&value, &named, 1, 1};
    com::EXCEPINFO info;
    const com::HRESULT hr = FControl->Invoke(DispId, com::IID_NULL, tlb::MorvisXMLcid,
                                             com::DISPATCH_PROPERTYPUT, &params, nullptr, &info, nullptr);
    if (com::FAILED(hr)) LastError = com::BstrToUtf8(info.bstrDescription);
    // The strings in EXCEPINFO belong to the caller, so they are freed after the description has
    // been copied. Freeing a null string does nothing.
    com::SysFreeString(info.bstrSource);
    com::SysFreeString(info.bstrDescription);
    return hr;
}

// Reads a property by its dispatch id as an integer. A missing control, a failed call and a value
// that can't be converted all give 0, the same as a property that is 0.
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
    // The result may own a string or an object and is cleared; number holds a plain integer and
    // needs no clearing.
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
    // A COM true converts to the integer -1, so the test is against 0 and not for 1.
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

// The form serves one view at a time: an earlier one is detached, so its calls go nowhere and
// events reach the new one. The caller owns the result, and the form keeps a plain pointer that
// the view clears when it is destroyed.
std::unique_ptr<IViewMotion> TMorvisFormXM::MakeDrawingView() {
    if (FControl == nullptr) return nullptr;
    if (FView != nullptr) FView->Detach();
    auto view = std::make_unique<TView>(*this);
    FView = view.get();
    return view;
}

// Does nothing for a control that doesn't offer the hosting interface.
void TMorvisFormXM::Show() {
    if (FHosted != nullptr) FHosted->Show();
}
void TMorvisFormXM::Hide() {
    if (FHosted != nullptr) FHosted->Hide();
}
