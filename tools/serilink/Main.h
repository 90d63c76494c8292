// TMainForm: the RS232 communicator's main window: editor windows in an MDI area, the port set-up,
// the send, receive, stop, position query and single-character functions, the options, the status
// panel, the File, Window, Setup and Help menus and the recent-files list.
#pragma once

#include "platform/app/Timer.h"
#include "platform/win/CommPortDriver.h"
#include "tools/serilink/FileHistory.h"
#include "tools/serilink/InputWin.h"
#include "tools/serilink/NetUtils.h"
#include "tools/serilink/Settings.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QSpinBox;

namespace serilink {

class TMainForm : public QMainWindow {
public:
    // Settings: the program's settings module; ProgramFile: the running program (its version).
    TMainForm(TNetUtil& Settings, std::string ProgramFile, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Transfer handlers (the form's own names) ------------------------------------------------
    void SendButtClick(void* Sender);
    void ReceiveButtClick();
    void StopButtClick();
    void ConfigureButtClick();
    void Button1Click();
    void CommsSetupClose();
    void Options1Click();
    void Button2Click();
    void RobotComms1Click();
    void Button3Click();
    void WhereButtonClick();
    void SendCharButtClick();
    void SendCharWinButtClick();
    void SendCharNowClick();
    void PollingTimerTimer();
    void FormShow();

    // ---- Files, windows, set-up and help -------------------------------------------------------------
    TInputWin* CreateMDIChild(const std::string& Name);
    void FileNew();
    void FileOpen();
    void Reopen1Click();
    void FileSave();
    void FileSaveAs();
    void FilePrint();
    void FilePrintSetup();
    void FileExit();
    void WindowTile();
    void WindowCascade();
    void WindowArrange();
    void CloseAll1Click();
    void FontSize1Click(int32_t Tag);
    void HelpContents();
    void HelpSearch();
    void HelpHowToUse();
    void HelpAbout();

    // ---- What the windows hold, for the program and its tests ------------------------------------
    TInputWin* ActiveEditor() const;
    std::vector<TInputWin*> Editors() const;
    // The receive window, or nullptr while there is none (or it was closed).
    TInputWin* ReceiveWindow() const;
    win::TCommPortDriver& Comm() { return *FComm; }
    bool PortOpen() const { return FPortOpen; }
    const std::vector<std::string>& SentLines() const { return FSentLines; }
    TFileHistory& History() { return FHistory; }
    // The options and port choices as the windows hold them.
    TSendOptions Options() const;
    TCommSettings CommSettings() const;
    void SetOptions(const TSendOptions& Options);
    void SetCommSettings(const TCommSettings& Settings);
    const std::vector<TPortEntry>& Ports() const { return FPorts; }
    int32_t FontSize() const { return FDefaults.FontSize; }
    QMdiArea* MdiArea() const { return FArea; }
    QMenu* ReopenMenu() const { return FReopen; }

    // Controls the tests and the windows reach.
    QDialog *CommsSetup, *OptionsWin, *RobotWin, *SendCharWin;
    QComboBox *ComPorts, *BaudRate, *Parity, *DataBits, *StopBits, *HwFlow, *SwFlow;
    QCheckBox* Handshaking;
    QLineEdit *IgnoreString, *IgnoreString2;
    QCheckBox *StripBlank, *UpperOnly, *LowerOnly, *AppendLF, *AppendCR;
    QLabel *RobotLCD, *SentCount, *TotalCount, *ReceivedCount, *SendStrip;
    QSpinBox* AsciiValue;
    QAction *SendButt, *SendOne, *AsciiButt, *ReceiveButt, *StopButt, *ConfigureButt;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void BuildToolWindows();
    void BuildMenus();
    void BuildToolBarAndStatus();
    void LoadComPortList();
    void LoadCommSettings();
    void SaveCommSettings();
    void LoadOptions();
    void SaveOptions();
    bool ConfigurePort();
    bool SendTextLine(const std::string& Line);
    void SerialDataReceived(const uint8_t* Data, uint32_t Count);
    void UpperOnlyClick(bool On);
    void LowerOnlyClick(bool On);
    void AppendLFClick(bool On);
    void AppendCRClick(bool On);
    void ApplyFontSize(int32_t Size);
    void SaveSettings();

    TNetUtil& FSettings;
    std::string FProgramFile;
    std::unique_ptr<win::TCommPortDriver> FComm;
    bool FPortOpen = false;
    bool FStopFlag = false;
    bool FSending = false;
    std::vector<std::string> FSentLines;
    int32_t FReceiveWin = -1;
    int32_t FLastWinId = 0;
    int32_t FReceivedCount = 0;
    TDefaults FDefaults;
    std::vector<TPortEntry> FPorts;
    QMdiArea* FArea;
    QMenu* FReopen = nullptr;
    std::vector<QAction*> FFontItems;
    TFileHistory FHistory;
    vcl::TTimer FPollingTimer;
    bool FShown = false;
};

// The main window's open-dialog filter.
inline constexpr const char* kMainFilter =
    "Mill Files (*.fnc)|*.fnc|Lathe Files (*.fnl)|*.fnl|Robot Files "
    "(*.rob)|*.rob|Robot Position Files (*.pos)|*.pos|All Files (*.*)|*.*";
// The help file the Help menu's pages are named after.
inline constexpr const char* kHelpFile = "Serilink.hlp";

} // namespace serilink
