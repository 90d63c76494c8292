// TProgInfo: the "Program Information" window: the pre-scanned tool path inside the machine's travel
// box with the billet and the work datum, the moves that leave the working envelope, and the
// "Advanced Information" panel. The walk itself is TProgInfoPath.
#pragma once

#include "interpreter/ProgInfoPath.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QVBoxLayout;

namespace gls {
class TGLCamera;
class TGLCube;
class TGLDisk;
class TGLDummyCube;
class TGLScene;
class TGLSceneViewer;
} // namespace gls

namespace vcl {
class TCustomIniFile;
}

class QKeyEvent;
class QMainWindow;
class TFormPosSize;
class TProgInfoPathObject;

class TProgInfo : public QWidget {
public:
    static constexpr int32_t HelpContext = 440;

    // Colours come from and go back to section "3DGraphics" of Ini (may be null).
    TProgInfo(QWidget* owner, vcl::TCustomIniFile* Ini);
    ~TProgInfo() override;

    TProgInfoPath Path;
    // Asks the owner to pre-scan again (Refresh, the tool-offsets switch).
    std::function<void(void* Sender)> OnUpdateEvent;

    void CreateInfo();
    void SetUnits(TUnits Units);
    void UpdateOffsets();
    void UpdateBilletPos();
    void CreateLimits();
    void DrawInfo();
    void ZoomAll();
    void ResetCamera();
    // Rebuilds the path and what shows it (segments, log, hint).
    void RebuildPath();
    void SetupColors();
    void LoadColors();
    void SaveColors();
    // The colour square's click: the colour dialog, then the new colour.
    void ChooseSquareColor(int Index);

    // Colours as red + 256 green + 65536 blue: rapid, linear, circular, tool change, warning.
    std::array<uint32_t, 5> Colors{255, 8388736, 32768, 16776960, 16777215};
    std::array<std::array<float, 4>, 5> ColorVectors{};

    gls::TGLSceneViewer* GLSceneViewer = nullptr;
    QLabel* ArcsHint = nullptr;
    QMainWindow* ToolbarHost = nullptr;
    QToolBar* Toolbar = nullptr;
    QAction* Refresh = nullptr;
    QAction* InfoAdvanced = nullptr;
    QAction* UseTOffsetsButt = nullptr;
    QAction* HelpBtn = nullptr;
    QWidget* ErrorWin = nullptr;
    QPlainTextEdit* WarningLog = nullptr;
    QWidget* MoreInfo = nullptr;
    QLabel *BilletXText = nullptr, *BilletYText = nullptr, *BilletZText = nullptr;
    QWidget* ToolsUsedPanel = nullptr;
    std::array<QLabel*, 4> MaxText{}, MinText{};
    std::array<QPushButton*, 5> ColorSquares{};
    // "X+", "Y+", "Z+" beside the datum mark.
    std::vector<gls::TGLDummyCube*> AxisTexts;
    // Segments handed to the renderer since the window was made (orbiting adds none).
    size_t SegmentsBuilt() const;

protected:
    void showEvent(QShowEvent* event) override;
    // F1 opens the window's context help.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildScene();
    void BuildAxisTexts();
    void ShowLog();
    void MouseDown(int Button, int X, int Y);
    void MouseMove(Qt::MouseButtons Buttons, int X, int Y);

    vcl::TCustomIniFile* FIni = nullptr;
    TUnits FUnits = Metric;
    int mx = 0, my = 0;
    bool FirstRender = true;
    std::array<float, 3> LimitsPlus{}, LimitsMinus{};
    std::unique_ptr<gls::TGLScene> Scene;
    gls::TGLCamera* Camera = nullptr;
    gls::TGLDummyCube* Target = nullptr;
    gls::TGLCube* TravelBox = nullptr;
    gls::TGLCube* Billet = nullptr;
    gls::TGLDisk* DatumDisk = nullptr;
    TProgInfoPathObject* PathLines = nullptr;
    TProgInfoPathObject* WarningLines = nullptr;
    QWidget* FFrame = nullptr;
    TFormPosSize* FormPosSize1 = nullptr;
    bool FToolbarsLoaded = false;
};
