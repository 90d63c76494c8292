// IMainWindowServices: what the control core asks of the main window: its buttons and menu items,
// its status fields, the modal-data labels and the transformation display.
#pragma once

#include "core/data_types.h"

#include <string>

class QWidget;

// The main window's controls the core reads or changes, by their captions.
enum TMainControl : int32_t {
    mcDraw2D3D,           // "2D-3D Sim." button
    mcVRMachine,          // "VR Machine" button
    mcMachine,            // "Machine" button
    mcPostOutput,         // "Post Output" button
    mcCompiled,           // "Compiled" button
    mcOptionalStop,       // "Optional Stop" button
    mcStart,              // "Start" button
    mcStop,               // "Stop" button
    mcPause,              // "Pause" button
    mcUnits,              // "Units" button
    mcOffsetsTools,       // "Offsets/Tools" button
    mcProgramInfo,        // "Program Info" button
    mcMaterialsMenu,      // "Materials" menu
    mcFileMenu,           // "&File" menu
    mcSetupMenu,          // "&Setup" menu
    mcOpen,               // "Open..." menu item
    mcReOpen,             // "ReOpen" menu item
    mcCIMBaudRate,        // "CIM RS232 BaudRate" menu item
    mcCIMComPort,         // "CIM COM Port" menu item
    mcDDEConnection,      // "DDE Connection..." menu item
    mcWarnOnPlay,         // "Warn On Play" menu item
    mcProgramPreScan,     // "Program Pre-Scan" menu item
    mcFileM,              // the hidden file-opening button "FileM"
    mcSaveAs,             // "Save As..." menu item
    mcContinuous,         // "Continuous" button
    mcBlockSkip,          // "Block Skip " button
    mcFileControl,        // "File Control" toolbar
    mcDebugMachineIO,     // "Debug Machine I/O" menu item
    mcSetupMachineParams, // "Setup Machine Parameters..." menu item
    mcBlockSearch,        // "Block Search" button
    mcSourceMenu,         // "Source" menu
    mcRewind,             // "Rewind" button
};

// The main window implements this; every operation has a harmless default so that the core also
// runs without one (a headless run or a test that looks at only part of it).
class IMainWindowServices {
public:
    virtual ~IMainWindowServices() = default;

    // A speed button that is down, or a menu item that is checked.
    virtual bool ControlDown(TMainControl) { return false; }
    virtual void SetControlDown(TMainControl, bool) {}
    virtual bool ControlEnabled(TMainControl) { return true; }
    virtual void SetControlEnabled(TMainControl, bool) {}
    virtual void SetControlVisible(TMainControl, bool) {}

    // The status bar's message field.
    virtual void SetStatusMessage(const std::string&) {}
    // The status bar's file field (text and hint) and work-offset field.
    virtual void SetFileStatus(const std::string&, const std::string&) {}
    virtual void SetOffsetStatus(const std::string&) {}

    // The "Modal Data" toolbar: visible, and label Index (1 to 25) shows Text.
    virtual bool ModalDataVisible() { return false; }
    virtual void SetModalDataLabel(int, const std::string&) {}
    // The transformations display (mirror, rotation, scaling and their data).
    virtual void ShowTransformations(const TTransforms&, const TTransformationData&) {}
    // The step-mode display follows the core's single-step state.
    virtual void ChangeStepMode() {}
    // Clicks the "Pause" button (optional stop); the main window pauses the cycle through the core.
    virtual void PauseClick() {}
    // The owner of the program sources' windows and the offsets editor (the MDI area); null: they
    // stand on their own.
    virtual QWidget* SourceWindowOwner() { return nullptr; }
    // The docks round the document area (the toolbars at its four sides): the emulated controls hide
    // them while their window fills the area, and show them again when it goes.
    virtual void SetDocksVisible(bool) {}
    virtual bool DocksVisible() { return true; }
    // Runs the control's click as if the user had clicked it, visible or not; a disabled control
    // does nothing.
    virtual void ClickControl(TMainControl) {}
    // With fewer than two child windows the active one (if any) takes the focus; otherwise the next
    // child window is activated.
    virtual void ActivateNextChild() {}
    // Runs the "Open..." command (a source whose program file is of another kind).
    virtual void OpenCommand() {}
    // Opens a file a cell controller named: only as an NC, compiled-block or EdgeCAM program, never
    // handed to another program. True when it was opened.
    virtual bool OpenRemoteProgram(const std::string&) { return false; }
    // The machine's data was applied: the cell controller's serial link opens on the machine's port
    // when On and the port is free of the machine link and the keypad, and closes when not On.
    virtual void SetCIMLink(bool) {}
    // Stops the cycle-time counter of the status display.
    virtual void StopCycleTimer() {}
    // Refreshes the window caption (program name, tool).
    virtual void UpdateCaption() {}
    // A pre-scan worked out the program's billet (mm): the main window makes it its default billet
    // size and checks it against the machine (CheckBilletSize).
    virtual void SetDefaultBilletSize(double, double, double) {}
    // The default billet size the main window holds (mm); false when it holds none, and the
    // machine's own default billet stands.
    virtual bool DefaultBilletSize(double&, double&, double&) { return false; }

    // The window is closing: waits inside the block loop end.
    virtual bool Closing() { return false; }
    // The start-up check found essential files missing: shutdown saves nothing.
    virtual bool Terminating() { return false; }
    // The operator confirms the tool back plate before the real machine changes tools (ForceShow)
    // or starts a program; false stops the caller.
    virtual bool CheckToolBackPlate(bool) { return true; }
};
