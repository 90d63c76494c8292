// TBlockSearchForm: the "Block Search . . ." window that restarts a program part-way: choose the
// target line, let the core scan up to it, bring the machine into the state the program had there
// and start the program from the line, in one "Restart" or page by page.
#pragma once

#include "core/MachineCmdTypes.h"
#include "core/data_types.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TBasicInput;
class TBasicMachine;
class TConvert;
class TParsedList;
class TToolOffsets;

namespace vcl {
class TCustomIniFile;
}

class TBlockSearchForm : public QWidget {
public:
    static constexpr int32_t HelpContext = 110;
    static constexpr int MaxHistory = 20;
    // The pause between the steps of Restart, during which messages are processed.
    static constexpr uint32_t StepWait = 150;

    // History is read from and written to the "BLOCK SEARCH HISTORY" section of Ini (may be null).
    TBlockSearchForm(QWidget* owner, vcl::TCustomIniFile* Ini);
    ~TBlockSearchForm() override;

    // ---- References set by the core ----------------------------------------------------------
    TBasicInput* theInput = nullptr;
    TBasicMachine* theMachine = nullptr;
    TConvert* Convertor = nullptr;
    TToolOffsets* ToolData = nullptr;
    const TParsedList* ParseList = nullptr;

    std::function<void(void* Sender, int32_t Line)> FOnBlockSearch;
    std::function<void(void* Sender, int32_t Line)> FOnProgramRun;
    std::function<void(void* Sender)> FOnGetCurrentBlock;
    std::function<void(void* Sender, const TLinearMove& Move, bool AllowMessage)> FOnLinearRequest;
    std::function<void(void* Sender, TRequestData& Request)> FMachineRequestEvent;
    std::function<void(void* Sender)> FOnWaitMoveFinished;
    // The safe position when the machine supplies its own (the simulated machine with its automatic
    // datum on); false leaves the machine zero point.
    std::function<bool(TXYZPos& Position)> FOnSafePosition;

    // ---- Called by the core --------------------------------------------------------------------
    void SetUnits(TUnits Units);
    void SetTargetLine(int32_t Line);
    void FinishedSearching();
    void CancelSearch() { CancelSearching = true; }
    void EnableButtons(bool On);

    // ---- The window's commands ------------------------------------------------------------------
    void Search();
    void Restart();
    void ChangeTool();
    void DoMCode();
    void MoveAxes(bool X, bool Y, bool Z);
    void Start();
    void NextPage();
    void PrevPage();
    // The combo's text cleaned to a number and taken into the history.
    void TargetLineExit();

    int32_t TargetNumber() const;
    std::vector<std::string> History() const;
    bool Searching() const { return FSearching; }
    bool Cancelled() const { return CancelSearching; }

    QLabel* CNCBlock = nullptr;
    QStackedWidget* Pages = nullptr;
    QComboBox* TargetLine = nullptr;
    QPushButton* GetButton = nullptr;
    QPushButton* RestartButton = nullptr;
    QPushButton* SearchButton = nullptr;
    QLabel* TVal = nullptr;
    QPushButton* ChangeToolButton = nullptr;
    QComboBox* McodeList = nullptr;
    QLabel* SVal = nullptr;
    QPushButton* DoMCodeButton = nullptr;
    QPushButton* MoveXButt = nullptr;
    QPushButton* MoveYButt = nullptr;
    QPushButton* MoveZButt = nullptr;
    QPushButton* MoveAllButt = nullptr;
    QLabel* GVal = nullptr;
    QLabel* XVal = nullptr;
    QLabel* YVal = nullptr;
    QLabel* ZVal = nullptr;
    QLabel* FVal = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* PrevButton = nullptr;
    QPushButton* NextButton = nullptr;
    QCheckBox* AdvancedMode = nullptr;

    TRequestData MachineRequest;
    TLinearMove LinearRequest;
    bool CancelSearching = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TargetLineChange();
    void UpdatePageButtons();
    void ShowFirstPage();
    void SendRequest(TRequestType Type, int32_t IntVar, long double RealVar = 0);
    // A move through FOnLinearRequest with the last block's feed and the S value; 9e9 leaves an axis.
    void Move(double X, double Y, double Z, bool Rapid);
    void Wait();
    // The scan runs on the message loop: messages are processed until it has ended or was cancelled.
    void WaitForSearch();
    // The spindle and coolant codes in force at the target line (0 when off or never switched on).
    int32_t SpindleCode() const;
    bool CoolantOn() const;
    int32_t LastTool() const;

    vcl::TCustomIniFile* FIni = nullptr;
    TUnits FUnits = Metric;
    bool FSearching = false;
    int32_t FSpeed = 0;
    TCNC_data FLast;
    QWidget* FFrame = nullptr;
};
