// TMorvisFormXM: the emulated controls' hold on the MorvisXM 3D view control. The control is made by
// its class id through the registry (the program never links MorvisXM), placed in a widget of the
// window through its widget-hosting interface and called early-bound, the mode, auto-datum and work
// holder properties by dispatch id; its button-change event comes back through one sink.
#pragma once

#include "platform/com/Com.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IViewMotion;
class QWidget;
namespace MorvisXM_TLB {
class IMorvisFormXM;
}
namespace com {
class IDispatch;
class IHostedControl;
} // namespace com

class TMorvisFormXM {
public:
    // Makes the registered control inside Parent; null when the class is not registered or cannot be
    // made (the window then works without a view).
    static std::unique_ptr<TMorvisFormXM> Create(QWidget* Parent);
    // Tests put a control of their own in place of the registered one (null: back to the registry).
    static std::function<com::IUnknown*()> CreateHook;

    // Takes a reference of Control; fills Parent when the control can host its widget.
    TMorvisFormXM(com::IUnknown* Control, QWidget* Parent);
    ~TMorvisFormXM();
    TMorvisFormXM(const TMorvisFormXM&) = delete;
    TMorvisFormXM& operator=(const TMorvisFormXM&) = delete;

    bool Valid() const { return FControl != nullptr; }

    // Early-bound members; a failure is kept in LastError and otherwise ignored.
    void MBilletMaterial();
    void MBaseType();
    void MDefBilletPos();
    void MSelectBtn(int32_t Button);
    void MPosAutoDatum();
    void MTurboOptions();
    void MNavSettings();
    void MGraphicInfo();
    void MSetCameraPos(int32_t X, int32_t Y, int32_t Index, bool LeftButton);
    std::string GetCameraPosHint(int32_t Index);
    void SetIniFile(const std::string& File);
    void SetCaption(const std::string& Text);
    void SetMachineDLL(const std::string& File);

    // Through Invoke by dispatch id.
    int32_t GetMode();
    void SetMode(int32_t Value);
    bool GetAutoDatum();
    void SetAutoDatum(bool Value);
    int32_t GetWorkHolder();
    void SetWorkHolder(int32_t Value);

    void Show();
    void Hide();

    // A view the core's 2D/3D drawing output draws on: this control, so the drawing appears in the
    // window rather than in one of its own. It answers the control's requests (tools, offsets,
    // billet, editor line) through its own events and falls silent once this object goes.
    std::unique_ptr<IViewMotion> MakeDrawingView();

    // The control's OnButtonChange (a TxClickBtn value).
    std::function<void(void* Sender, int32_t Button)> OnButtonChange;
    std::string LastError;

private:
    class TSink;
    class TView;
    void Check(com::HRESULT Result, const char* Member);
    com::HRESULT Put(int32_t DispId, int32_t Type, int32_t Value);
    int32_t Get(int32_t DispId);

    MorvisXM_TLB::IMorvisFormXM* FControl = nullptr;
    com::IHostedControl* FHosted = nullptr;
    TSink* FSink = nullptr;
    uint32_t FCookie = 0;
    TView* FView = nullptr; // the drawing view made last, while it lives
};
