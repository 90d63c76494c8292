// TScannerForm "Lumetra": the laser scanner's window. A column of wizard pages (scan type, linear or
// circular start and end, scanning, editing) beside a 3D view of the scan points, the scan mesh and
// the model being edited; its settings live in the main INI's "Laser" section. The measuring is
// TLaserScanner's; the editing page is the shared model-editing view.
#pragma once

#include "cam/LaserScanner.h"
#include "cam/MeshEditor.h"
#include "cam/ScanMesh.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QAction;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class TFormPosSize;

enum TPageIndex { piBegin, piStartEnd, piStartEndCircular, piDoScan, piEditing };

// The opacity of scan line Line of Lines: older lines fade, down to 0.02; a lone line is opaque.
float ScanLineOpacity(int Line, int Lines);

class TScannerForm : public QWidget, public TMeshEditor {
public:
    explicit TScannerForm(QWidget* Owner = nullptr);
    ~TScannerForm() override;

    // Set by the owner before Init; not owned.
    IScanMachine* theMachine = nullptr;
    TLaserScanner Scanner;

    // ---- Frame ----------------------------------------------------------------------------------------
    QLabel* lblTitle = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget* Pages[5] = {};
    QPushButton *PrevButt = nullptr, *NextButt = nullptr;

    // ---- piBegin --------------------------------------------------------------------------------------
    QRadioButton *LinearButt = nullptr, *CircularButt = nullptr;
    QLabel* lblRightClick = nullptr;
    QAction* AdvancedItem = nullptr; // "Advanced..."
    QWidget* AdvancedPanel = nullptr;
    QComboBox* ScanAxis = nullptr;
    TSpinSliderEdit* mmPerVolt = nullptr;

    // ---- piStartEnd -----------------------------------------------------------------------------------
    TSpinSliderEdit *SPStartX = nullptr, *SPStartY = nullptr, *SPEndX = nullptr, *SPEndY = nullptr;
    TSpinSliderEdit* spOffsetHeightLinear = nullptr;
    QLabel* HozScanInfo = nullptr;
    QPushButton* ZeroLinearButt = nullptr;

    // ---- piStartEndCircular ---------------------------------------------------------------------------
    TSpinSliderEdit *spStartXCircular = nullptr, *spStartYCircular = nullptr, *spEndXCircular = nullptr;
    TSpinSliderEdit *spStartAngle = nullptr, *spEndAngle = nullptr, *spOffsetHeightCircular = nullptr;
    QRadioButton *RotaryPositiveButt = nullptr, *RotaryNegativeButt = nullptr;
    QLabel *RotaryScanInfo = nullptr, *lblEndCircular = nullptr;
    QPushButton* ZeroCircularButt = nullptr;
    // The "<-" buttons by tag (0 start X .. 8 end angle).
    QToolButton* ReadPosButts[9] = {};

    // ---- piDoScan -------------------------------------------------------------------------------------
    QLabel *lblStepOver = nullptr, *lblRecommend = nullptr, *lblScanResolution = nullptr;
    TSpinSliderEdit *SPStepOver = nullptr, *ScanResolution = nullptr, *SPFeed = nullptr;
    QWidget* HeightBandPanel = nullptr;
    TSpinSliderEdit *edtMinimumHeight = nullptr, *edtMaxHeight = nullptr;
    QPushButton *ScanButt = nullptr, *StopButt = nullptr;
    QGroupBox *MeshBox = nullptr, *PointsBox = nullptr;
    QPushButton *LoadButt = nullptr, *SaveButt = nullptr, *btnCreateMesh = nullptr, *btnSaveASC = nullptr;
    QLabel *ReadingPanel = nullptr, *lblScanning = nullptr;
    QWidget* ProgressPanel = nullptr;
    QWidget* ProgressBar = nullptr;
    // Hidden: thinning of the scan lines.
    TSpinSliderEdit *edtAngleDev = nullptr, *edtNRes = nullptr;
    QPushButton* ThinButt = nullptr;

    // ---- piEditing ------------------------------------------------------------------------------------
    QPushButton* EditSaveButt = nullptr;

    // ---- Hidden panel ---------------------------------------------------------------------------------
    QWidget* HiddenPanel = nullptr;
    TSpinSliderEdit *edtStepScaling = nullptr, *edtStepperDivider = nullptr, *UseEvery = nullptr;
    QPlainTextEdit *DebugMemo = nullptr, *LogMemo = nullptr;
    QPushButton *SpikesButt = nullptr, *UndoButt = nullptr, *SimplifyButt = nullptr;

    QTimer* Timer1 = nullptr; // the live reading
    TFormPosSize* FormPosSize1 = nullptr;
    gls::TGLDirectOpenGL* ScanPoints = nullptr;

    // ---- State ----------------------------------------------------------------------------------------
    TPageIndex CurrentPage = piBegin;
    gls::TGLMultiPolygon ScansPolyCopy;
    double ScanningResolution = 0.5;
    double HeightScale = 0;
    double StepScaling = 1; // of the scan axis, as edtStepScaling shows it but unrounded
    std::string LastFile;
    // The "Laser" settings were loaded, so they may be written back.
    bool SettingsLoaded() const { return FSettingsLoaded; }

    // ---- Life -----------------------------------------------------------------------------------------
    // False (after the message) when the machine cannot scan; the window then stays unable to scan.
    bool Init();
    bool MachineReady();
    void LoadParams();
    void SaveParams();
    bool Scanning() const { return Scanner.Scanning(); }

    // ---- Pages ----------------------------------------------------------------------------------------
    void SetPageTo(TPageIndex Page);
    void NextButtClick();
    void PrevButtClick();
    void AdvancedClick();

    // ---- Controls -------------------------------------------------------------------------------------
    void ScanInfoChange();
    void spStartXCircularChange();
    void UseEveryChange();
    void ScanResolutionChange();
    void ScanAxisChange();
    // The step scaling of the scan axis from the controller.
    void UpdateStepScaling();
    void SetupScanAxisStuff();
    void ZeroHeightClick(TSpinSliderEdit* Offset);
    void ReadAxisPos(int Tag);
    void Timer1Timer();

    // ---- Scanning -------------------------------------------------------------------------------------
    // The controls into the scanner's settings.
    void TakeSettings();
    void ScanButtClick();
    void StopButtClick();
    TScanMeshKind MeshKind() const;
    void SetUndoScanData();
    void DoSpikes();
    void AskToSavePointCloud();
    void btnCreateMeshClick();
    void Button1Click(); // "Simplify"
    void Button2Click(); // thinning
    void UndoButtClick();
    void btnSaveASCClick();
    void SaveButtClick();
    void LoadButtClick();
    void Open3DFile(const std::string& FileName);
    void ButtonsEnable();
    void InitialiseEditing();
    void ScanPointsRender();

    // Ctrl+W: the scan model between solid and wire-frame. True when handled.
    bool FormKeyDown(const QKeyEvent& Event);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildControls();
    QWidget* BuildBeginPage();
    QWidget* BuildStartEndPage();
    QWidget* BuildCircularPage();
    QWidget* BuildScanPage();
    QWidget* BuildEditingPage();
    void BuildHiddenPanel();
    QToolButton* ReadPosButton(QWidget* Parent, int Tag);
    // A position field with its label and "<-" button in a row of the page's grid.
    TSpinSliderEdit* PositionRow(QGridLayout* Grid, int Row, QLabel* Label, double Lo, double Hi, int Tag,
                                 void (TScannerForm::*OnChange)());
    // "Laser height offset" with its "< Zero" button.
    QPushButton* HeightOffsetRow(QGridLayout* Grid, int Row, TSpinSliderEdit*& Offset);
    void StartedScan(bool Scanning);
    void SetProgress(double Pos, double Max);
    double StepsPerMMX() const;

    bool FSettingsLoaded = false;
    bool FCommsOpen = false;
};
