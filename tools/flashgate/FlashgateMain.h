// TfrmFlashgate: the service window for a machine on a Trio controller over Ethernet: connection and
// the controller's identity, named inputs and outputs, override and spindle readings, jogging and
// homing, the spindle's autotune, the values the controller keeps for the milling and turning
// programs, and the forced reload of the controller program.
#pragma once

#include "platform/app/Timer.h"
#include "platform/devices/TrioPC.h"
#include "platform/ui/Grids.h"
#include "tools/flashgate/DataTypes.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;

// The outputs grid: a click on a row switches that output. Keys and the grid's own moves of the
// current cell only move the selection.
class TOutputsGrid : public vclui::TStringGrid {
    Q_OBJECT
public:
    explicit TOutputsGrid(QWidget* Parent = nullptr);
    std::function<void(int32_t ACol, int32_t ARow)> OnRowClick;
    void MouseDown(Qt::MouseButton Button, vclui::TShiftState Shift, int32_t X, int32_t Y) override;
};

class TfrmFlashgate : public QWidget {
    Q_OBJECT
public:
    // Why WaitForEndOfMove ended.
    enum class TWaitEnd { Idle, Escape, LinkLost, Closing, TimedOut };
    // The longest a homing run may take (program-clock milliseconds).
    static constexpr uint32_t HomingTimeoutMs = 600000;
    // The time two spindle readings of one autotune point lie apart (program-clock milliseconds).
    static constexpr uint32_t SettleMs = 4000;
    static constexpr int32_t AutotunePoints = 20;

    explicit TfrmFlashgate(QWidget* Parent = nullptr);
    ~TfrmFlashgate() override;

    // ---- Handlers ----
    void FormCreate();
    void FormClose();
    bool FormCloseQuery();
    void FormKeyDown(int Key);
    void btnConnectClick();
    void btnDisconnectClick();
    void btnConfigureClick();
    void btnHomeClick(int32_t Axis);
    void btnMoveClickNgv(int32_t Axis);
    void btnMoveClickPsv(int32_t Axis);
    void btnLoadClick();
    void btnMemoryChange();
    void btnWriteMemoryClick();
    void tckSpindleSpeedChange();
    void tbsAnalogsShow();
    void btnStartAutotuneClick();
    void btnCancelAutotuneClick();
    void btnResetAutotuneClick();
    void btnResetClick();
    void btnStartMarkerPulseCountClick();
    void tmrReadTrioTimer();
    void tmrReadMarkerPulseTimer();
    void strgOutputsSelectCell(int32_t ACol, int32_t ARow);

    // ---- Operations ----
    void moveAxis(int32_t Axis, bool Positive);
    TWaitEnd WaitForEndOfMove();
    // Fits DAC = slope * RPM + intercept; false (nothing written) when every RPM is the same.
    bool LinearRegression(const std::vector<std::pair<int32_t, int32_t>>& Points);
    int32_t getRPM(double Speed) const;
    void updateAnalogs();
    void updateSpindle();
    void updateInputs();
    void updateOutputs();

    bool Connected() const { return FConnected; }
    bool AutotuneRunning() const { return FAutotuneRunning; }
    int32_t MachineCode() const { return FMachineCode; }
    // The axis the spindle's speed is measured on: the lathe encoder (3) for the lathes that have one.
    int32_t MeasuringAxis() const;

    std::unique_ptr<dev::ITrioPC> axPC;

    QTabWidget* pgcTrio = nullptr;
    QWidget *tbsConnection = nullptr, *tbsInputs = nullptr, *tbsOutputs = nullptr, *tbsAnalogs = nullptr,
            *tbsJogging = nullptr, *tbsTrioUpdate = nullptr, *tbsMemory = nullptr;
    vcl::TTimer tmrReadTrio;
    vcl::TTimer tmrReadMarkerPulse;

    // Connection
    QLineEdit* edtIPAddress = nullptr;
    QPushButton *btnConnect = nullptr, *btnDisconnect = nullptr, *btnConfigure = nullptr;
    QFrame* pnlControlNos = nullptr;
    QLabel *lblControllerType = nullptr, *lblFirmwareVersion = nullptr, *lblSerialNumber = nullptr;

    // Inputs and outputs
    vclui::TStringGrid* strgInputs = nullptr;
    TOutputsGrid* strgOutputs = nullptr;

    // Analogs
    QFrame *pnlFeedBar = nullptr, *pnlSpeedBar = nullptr, *pnlSpindleBar = nullptr;
    QLabel *lblFeed = nullptr, *lblSpeed = nullptr, *lblSpindle = nullptr;
    QSlider* tckSpindleSpeed = nullptr;
    QGroupBox* grpLathes = nullptr;
    QLabel *lblEncoderPosition = nullptr, *lblEncoderSpeed = nullptr, *lblRPM = nullptr;
    QLineEdit* edtMarkerPulseCount = nullptr;
    QPushButton *btnReset = nullptr, *btnStartMarkerPulseCount = nullptr;
    QGroupBox* grpAutotune = nullptr;
    QLabel* lblAutotune = nullptr;
    QPushButton *btnStartAutotune = nullptr, *btnCancelAutotune = nullptr, *btnResetAutotune = nullptr;
    QPlainTextEdit* mmoAutotune = nullptr;

    // Jogging
    QPushButton* btnHome[3] = {};
    QPushButton* btnNegative[3] = {};
    QPushButton* btnPositive[3] = {};
    QLineEdit *edtSpeed = nullptr, *edtDistance = nullptr;

    // Trio Update
    QPushButton* btnLoad = nullptr;

    // Memory
    QLineEdit *edtCurrentTool = nullptr, *edtMaxTools = nullptr, *edtTCType = nullptr;
    QCheckBox* chcEncoderFitted = nullptr;
    QPushButton* btnWriteMemory = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildConnectionPage();
    void BuildIOPages();
    void BuildAnalogsPage();
    void BuildJoggingPage();
    void BuildTrioUpdatePage();
    void BuildMemoryPage();
    void ShowPages(bool Connected);
    void CancelAxes();
    // The window back to not connected without a word to the controller, and why.
    void LinkLost();
    // False (after LinkLost) when the link is gone.
    bool LinkAlive();
    void AddMemo(const std::string& Line);
    // Waits a program-clock time while the window works; false when the autotune stopped meanwhile.
    bool AutotuneWait(uint32_t Milliseconds);
    // The measuring axis's "MSPEEDF" as whole RPM.
    bool ReadRPM(int32_t& Rpm);
    void EndAutotune();
    void SetWidth(QFrame* Bar, int32_t Width);
    void FillGrid(vclui::TStringGrid& Grid, const TIONames& Names, bool Outputs);

    bool FConnected = false;
    bool FAutotuneRunning = false;
    bool FWaiting = false;
    bool FCloseWanted = false;
    bool FInRefresh = false;
    int32_t FMachineCode = 0;
    int32_t FLastDac = 0;
};
