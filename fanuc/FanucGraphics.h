// TFanucGraphics: the embedded 3D view of an emulated control window and its output selection: the
// view panel over the display (the MorvisXM control inside it), the GRAPH page's camera keys on the
// soft buttons, the "Simulation" menu forwarding to the control, and the OFF / VR MACHINE / REAL
// MACHINE buttons that switch the control core's outputs. Shared by the 21i and the 0M windows.
#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QToolButton;
class QWidget;
class TMorvisFormXM;

using TFanucSelectMachEvent = std::function<void(void* Sender, int32_t& Index, bool SwitchOn)>;

// Where the two controls' views differ.
struct TFanucGraphicsStyle {
    int32_t Corner = 5;                     // the rounded corners' ellipse
    bool BringToFront = true;               // the view panel over everything else of the display
    bool DatumPosOnlyWithAutoDatum = false; // "Datum Position..." only with "Auto Datum" checked
};

class TFanucGraphics : public QObject {
    Q_OBJECT
public:
    // Display: the display area the view panel covers (417 x 244 at 44, 39). Buttons: the widget the
    // output buttons go on, at OutputAt. SoftButtons: the window's seven soft buttons (1 return, 2-6
    // soft keys 1-5, 7 continue). SelectMach: the window's event to the control core.
    TFanucGraphics(QWidget* Display, QWidget* Buttons, QPoint OutputAt,
                   const std::array<QToolButton*, 7>& SoftButtons, TFanucSelectMachEvent& SelectMach,
                   const TFanucGraphicsStyle& Style);
    ~TFanucGraphics() override;

    // The control, or null when none could be made (GetMorvisX).
    TMorvisFormXM* MorvisX() const { return MorvisFormXM.get(); }
    bool GraphicsShown() const { return FShown; }

    void ShowGraphics();
    void HideGraphics();
    // A soft button (tag 2-6) pressed while the view is shown: Global the press in screen points.
    void LickleButsMouseDown(int32_t Tag, QPoint Global, bool LeftButton);
    // Output 0 off, 1 the virtual machine, 2 the real machine; Initialise selects OFF.
    void OutputBtnClick(QToolButton* Button);
    void OutputBtnClick(int32_t Tag);
    void MorvisFormXMButtonChange(int32_t Button);

    void MBilletMaterialsClick();
    void MNavSettingsClick();
    void MGraphicalInfoClick();
    void MBaseTypeClick();
    void MSetBilletPositionClick();
    void MOptionClick(QAction* Item);
    void MAutoDatumClick();
    void MDatumPositionClick();
    void MWorkHolderClick(QAction* Item);
    void MTurboSettingsClick();

    // What the view shows: the main INI (its folder holds the view's settings), the active machine and
    // its model library; set by the control core before the first output is chosen. Without a library
    // the view stays empty.
    std::string IniFile, MachineName, MachineDLL;
    // The 0M switches its outputs even without a control (the control's part is then skipped).
    bool SelectWithoutControl = false;

    int32_t MachIndex = 0;
    std::unique_ptr<TMorvisFormXM> MorvisFormXM;
    QWidget* OutputPanel = nullptr;
    QWidget* OutputBtnPanel = nullptr;
    QToolButton *OutputOffBtn = nullptr, *OutputVRBtn = nullptr, *OutputRealBtn = nullptr;
    QMenu* MSimulation = nullptr;
    QMenu *MWorkHolder = nullptr, *MOptions = nullptr;
    QAction *MBilletMaterials = nullptr, *MBaseType = nullptr, *MSetBilletPosition = nullptr,
            *MAutoDatum = nullptr, *MDatumPosition = nullptr, *MTurboSettings = nullptr,
            *MNavSettings = nullptr, *MGraphicalInfo = nullptr;
    std::array<QAction*, 5> WorkHolders{};
    std::array<QAction*, 7> Options{};

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildMenu();
    void BuildOutputButtons(QWidget* Parent, QPoint At);
    // Soft button of a tag (2-6).
    QToolButton* Soft(int32_t Tag) const { return FSoft[static_cast<size_t>(Tag - 1)]; }
    void ShowHint(int32_t Tag);
    // The view acts only with the control there and the view on show.
    bool ViewActive() const;
    void GiveMachine();

    std::array<QToolButton*, 7> FSoft;
    TFanucSelectMachEvent& FSelectMach;
    TFanucGraphicsStyle FStyle;
    bool FShown = false;
    bool FMachineGiven = false;
};
