// The billet setup dialog: the billet's material and colours, its cutting resolution, the tool-path
// line colours and width and the 3D background, with a preview scene of its own.
#pragma once

#include "platform/scene/Camera.h"
#include "platform/scene/Material.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Colors.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
namespace gls {
class TGLSceneViewer;
}

using vclui::TColor;

enum TTextures { tWood, tMetal, tMarble, tFoam, tPlasticGloss, tPlasticMatt, tCustom };

// The values the dialog keeps in the settings file.
struct TMatSetupValues {
    TColor PlasticColour = 0x808000;
    std::string CustomTexture;
    int32_t MaterialType = tPlasticMatt;
    int32_t BilletResolution = 6; // MeshGrid x 10
    TColor TextureColour = 0xFFFFFF;
    bool UseTextureColour = false;
    int32_t LineWidth = 1;
    TColor CollisionColour = 255;
    bool RapidCollision = true;
    TColor DomeColour = 0, BaseColour = 0;
    std::array<TColor, 8> LineColours{};
    bool operator==(const TMatSetupValues&) const = default;
};

class TMrvsMatSetupF : public QDialog {
public:
    explicit TMrvsMatSetupF(QWidget* owner = nullptr, TColor bk3DColour = 0xC0DCC0);
    ~TMrvsMatSetupF() override;

    static const std::array<TColor, 8> kDefaultLineColours;

    // Reads the values (defaults without a file), the ".col" custom colours, the custom texture and the
    // texture pictures, and sets the controls.
    void load_settings(const std::string& FileName, const std::string& Section);
    // Writes the values and the custom colours when a file is known; clears SaveSettings.
    void save_settings();
    int ShowModal();

    bool SaveSettings = false;
    const TMatSetupValues& Values() const { return FStored; }
    TColor BilletColor() const;
    const std::array<TColor, 8>& LineColours() const { return FStored.LineColours; }
    int32_t LineWidth() const { return FStored.LineWidth; }
    bool RapidCollision() const { return FStored.RapidCollision; }
    TColor BK3DColour() const { return FBK3DColour; }
    void SetBK3DColour(TColor c) { FBK3DColour = c; }
    TColor DomeColour() const { return FStored.DomeColour; }
    TColor BaseColour() const { return FStored.BaseColour; }
    float MeshGrid() const { return float(FStored.BilletResolution) / 10; }
    void SetMeshGrid(float Value);
    const std::array<uint32_t, 16>& CustomColours() const { return FCustom; }
    // The preview cube's material as the view takes it for the billet.
    const gls::TGLMaterial& PreviewMaterial() const;

    // The ".col" file beside a settings file, and its sixteen colours (FFFFFF for a missing file or a
    // value outside 0 .. FFFFFF).
    static std::string CustomColourFile(const std::string& settingsFile);
    static std::array<uint32_t, 16> ReadCustomColours(const std::string& colFile);
    static bool WriteCustomColours(const std::string& colFile, const std::array<uint32_t, 16>& colours);
    // The 18 x 18 swatch of a colour: a rounded rectangle on white, or on magenta for white itself.
    static QImage SwatchPicture(TColor colour);
    // "1.0" at 10, else the position / 10 ("0.6").
    static QString ResolutionText(int position);

    // Renders the preview and takes its centre pixel as the sampled texture colour.
    void SampleTextureColour();
    TColor SampledColour() const { return FSampled; }

    // Controls (tests drive them).
    QTabWidget* Pages;
    QToolButton* MaterialSwatch;
    QLabel* TextureSwatch;
    QButtonGroup* MaterialType;
    QPushButton* BrowseBtn;
    QLabel* TextureFileLabel;
    QLabel* TexturePicture;
    QToolButton* CollisionSwatch;
    QCheckBox* RapidCheck;
    QSlider* Resolution;
    QLabel* ResolutionLabel;
    std::array<QToolButton*, 8> LineSwatches{};
    QSpinBox* LineWidthEdit;
    QPushButton* LineDefaults;
    QToolButton* DomeSwatch;
    QToolButton* BaseSwatch;
    QPushButton* BackDefaults;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    gls::TGLSceneViewer* Viewer1 = nullptr;
    gls::TGLSceneViewer* Viewer2 = nullptr;

    // The preview scene.
    gls::TGLScene Scene;
    gls::TGLCamera* Camera;
    gls::TGLCube* PreviewCube;
    gls::TGLCube* CollisionCube;
    gls::TGLDome* Dome;
    gls::TGLPlane* Base;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void BuildScene();
    void ShowValues();   // controls from the working copy
    void TakeControls(); // working copy from the controls that hold their own state
    void RefreshPreview();
    void PageChanged(int page);
    void PickColour(TColor& colour, QToolButton* swatch);
    void ShowSwatch(QToolButton* swatch, TColor colour);
    void ChooseTexture();
    void MaterialChosen(int type);
    void LoadTextures();
    std::shared_ptr<const gls::TGLImage> CustomImage() const;

    TMatSetupValues FStored, FWork;
    TColor FBK3DColour;
    TColor FSampled = 0xFFFFFF;
    std::array<uint32_t, 16> FCustom{};
    std::array<std::shared_ptr<const gls::TGLImage>, 4> FTextures;
    std::string FFileName, FSection;
    bool FFilling = false;
    bool FSampling = false;
};
