/*
 * Runs a modal dialog with three pages, for the billet's material, the tool-path lines and the 3D
 * background, and shows the first and last in a small preview scene. Two copies of the settings
 * carry the data: FWork takes edits while the dialog is open, and FStored is what the accessors
 * report and save_settings writes. OK moves FWork into FStored, and Cancel copies FStored back.
 * ShowValues pushes FWork into the controls and then calls RefreshPreview, which turns it into
 * scene materials. Each painted preview queues an off-screen render whose centre pixel stands for
 * the colour of a textured billet.
 */
#include "sim3d/MrvsMatSetup.h"

#include "core/DOpenPicDlg.h"
#include "core/SpecialFolders.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"
#include "platform/scene/OffscreenRender.h"
#include "platform/scene/SceneViewer.h"
#include "platform/win/WinPaths.h"
#include "sim3d/ViewDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

using namespace gls;

static void InitTextureResources() {
    // Q_INIT_RESOURCE has to be used outside any namespace, so this function sits at global scope
    // instead of joining the helpers below. It registers the pictures LoadTextures opens under
    // ":/JPEG/".
    Q_INIT_RESOURCE(MrvsMatSetup);
}

namespace {

// Resource names in the order of tWood to tFoam. The index doubles as the material type, so
// FTextures[2] holds "Marble" and tMarble is 2.
const char* const kTextureNames[4] = {"Wood", "Metal", "Marble", "Foam"};
// The index of a label is also the index into LineColours and the number in the "Line Colour_"
// settings key. Reordering the labels would attach saved colours to other line kinds.
const char* const kLineNames[8] = {
    "Jog", "Jog Step", "Feed", "Rapid", "Arc Clockwise", "Arc Counter Clockwise", "High Light", "Selected"};
constexpr int kPreviewSize = 160;

// Scales a colour to the 0 to 1 range with full opacity. The low byte is red, so 255 gives {1, 0,
// 0, 1}. ColorToRGB comes first so that the channels are taken from a plain RGB value.
TColorVector ColourVector(TColor c) {
    const TColor rgb = vclui::ColorToRGB(c);
    return {vclui::GetRValue(rgb) / 255.0f, vclui::GetGValue(rgb) / 255.0f, vclui::GetBValue(rgb) / 255.0f,
            1};
}

// A null picture gives nullptr, which RefreshPreview treats as no texture.
std::shared_ptr<const TGLImage> ImageOf(const QImage& picture) {
    if (picture.isNull()) return nullptr;
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    auto img = std::make_shared<TGLImage>();
    img->Width = rgba.width();
    img->Height = rgba.height();
    img->Pixels.resize(size_t(img->Width) * img->Height * 4);
    // Rows are copied one at a time because QImage owns its line stride, while Pixels is packed at
    // exactly Width x 4 bytes a row.
    for (int y = 0; y < img->Height; ++y)
        std::copy_n(rgba.constScanLine(y), size_t(img->Width) * 4,
                    img->Pixels.data() + size_t(y) * img->Width * 4);
    return img;
}

QImage PictureOf(const TGLImage& img) {
    // This QImage only wraps the pixel buffer of img. The copy gives the caller a picture that
    // stays valid after img is gone.
    QImage q(img.Pixels.data(), img.Width, img.Height, img.Width * 4, QImage::Format_RGBA8888);
    return q.copy();
}

} // namespace

// Red is in the low byte, so entry 3, "Rapid", is 0x0000FF and shows red, while entry 4, 0xFF0000,
// shows blue.
const std::array<TColor, 8> TMrvsMatSetupF::kDefaultLineColours = {0,        0x808080, 0x008000, 0x0000FF,
                                                                   0xFF0000, 0x800080, 0x00FFFF, 0x00FF00};

// The order matters: BuildScene creates the Camera that BuildControls hands to both viewers, and
// ShowValues needs the controls as well as the scene. The texture pictures are read in
// load_settings, so until then FTextures is empty and the preview uses a plain colour.
TMrvsMatSetupF::TMrvsMatSetupF(QWidget* owner, TColor bk3DColour) : QDialog(owner), FBK3DColour(bk3DColour) {
    InitTextureResources();
    setWindowTitle("VR Billet Setup");
    FCustom.fill(0xFFFFFF);
    FStored.DomeColour = FStored.BaseColour = FBK3DColour;
    FStored.LineColours = kDefaultLineColours;
    FWork = FStored;
    BuildScene();
    BuildControls();
    ShowValues();
}

// Members such as Scene are destroyed before the QWidget base class deletes its children, so
// leaving the viewers to their parent would let them outlive the scene. Deleting a child widget
// also takes it off its parent's list, so it isn't deleted twice.
TMrvsMatSetupF::~TMrvsMatSetupF() {
    // The viewers watch the scene, which goes after them.
    delete Viewer1;
    delete Viewer2;
}

// Builds one scene shared by both viewers: the two cubes belong to the Material page, the dome and
// plane to the background page, and PageChanged decides which pair is visible. The camera looks at
// the origin, where PreviewCube is left, which puts the cube under the centre pixel that
// SampleTextureColour reads.
void TMrvsMatSetupF::BuildScene() {
    Camera = Scene.Objects().AddNewChild<TGLCamera>();
    Camera->SetPosition(0, 1.2f, 3);
    Camera->PointTo({0, 0, 0}, {0, 1, 0});
    Camera->DepthOfView = 100;
    auto* light = Scene.Objects().AddNewChild<TGLLightSource>();
    light->SetPosition(2, 4, 4);
    PreviewCube = Scene.Objects().AddNewChild<TGLCube>();
    PreviewCube->SetSize(1.4f, 1.4f, 1.4f);
    // Modulate multiplies the texture by the diffuse colour. RefreshPreview relies on this: white
    // leaves the picture as it is and another colour tints it.
    PreviewCube->Material.Texture.TextureMode = tmModulate;
    CollisionCube = Scene.Objects().AddNewChild<TGLCube>();
    CollisionCube->SetSize(0.4f, 0.4f, 0.4f);
    CollisionCube->SetPosition(1.1f, -0.5f, 0.6f);
    Dome = Scene.Objects().AddNewChild<TGLDome>();
    // The camera stands about 3.2 units from the origin, inside the dome, and its view depth of
    // 100 reaches past the far side at radius 30.
    Dome->Radius = 30;
    Base = Scene.Objects().AddNewChild<TGLPlane>();
    Base->Width = Base->Height = 60;
    Base->SetDirection({0, 1, 0});
    Base->SetPosition(0, -1, 0);
}

// Creates the controls and connects them, but leaves their values to ShowValues. Colour buttons,
// material buttons and the texture picker write to FWork as they are used. The slider, the line
// width and the rapid check box keep their own state until TakeControls reads them on OK.
void TMrvsMatSetupF::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    auto swatch = [](const QString& text, QWidget* parent) {
        auto* b = new QToolButton(parent);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(18, 18));
        return b;
    };

    // "Material"
    auto* material = new QWidget(Pages);
    auto* mg = new QGridLayout(material);
    MaterialSwatch = swatch("Material Colour", material);
    mg->addWidget(MaterialSwatch, 0, 0);
    TextureSwatch = new QLabel(material);
    TextureSwatch->setToolTip("Textured Material Colour");
    TextureSwatch->setFixedSize(18, 18);
    auto* textureRow = new QHBoxLayout;
    textureRow->addWidget(TextureSwatch);
    textureRow->addWidget(new QLabel("Texture", material));
    mg->addLayout(textureRow, 1, 0);
    auto* typeBox = new QGroupBox("Material Type", material);
    auto* tg = new QGridLayout(typeBox);
    MaterialType = new QButtonGroup(this);
    const char* types[7] = {"Wood", "Metal", "Marble", "Foam", "Plastic (Gloss)", "Plastic (Matt)", "Image"};
    // The button id is the TTextures value, so this list must keep the enum's order. The grid
    // fills four rows per column: i = 5, "Plastic (Matt)", lands in row 1 of column 1.
    for (int i = 0; i < 7; ++i) {
        auto* r = new QRadioButton(types[i], typeBox);
        MaterialType->addButton(r, i);
        tg->addWidget(r, i % 4, i / 4);
    }
    mg->addWidget(typeBox, 2, 0, 1, 2);
    BrowseBtn = new QPushButton(QString::fromUtf8("\u00B7\u00B7\u00B7"), material);
    TextureFileLabel = new QLabel("*.bmp", material);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(BrowseBtn);
    fileRow->addWidget(TextureFileLabel, 1);
    mg->addLayout(fileRow, 3, 0, 1, 2);
    TexturePicture = new QLabel(material);
    TexturePicture->setToolTip("Select custom texture image . . .");
    TexturePicture->setFixedSize(64, 64);
    TexturePicture->setScaledContents(true);
    mg->addWidget(TexturePicture, 4, 0);
    CollisionSwatch = swatch("Collision Colour", material);
    mg->addWidget(CollisionSwatch, 5, 0);
    RapidCheck = new QCheckBox("Show Rapid Move as Collision", material);
    mg->addWidget(RapidCheck, 6, 0, 1, 2);
    auto* resBox = new QGroupBox("Billet Resolution", material);
    auto* rg = new QVBoxLayout(resBox);
    rg->addWidget(new QLabel("Fine", resBox));
    Resolution = new QSlider(Qt::Vertical, resBox);
    // Positions are tenths of the cell size, so 1 to 10 stands for a MeshGrid of 0.1 to 1.0.
    Resolution->setRange(1, 10);
    Resolution->setTickInterval(1);
    Resolution->setTickPosition(QSlider::TicksRight);
    Resolution->setInvertedAppearance(true); // small cells ("Fine") at the top
    rg->addWidget(Resolution);
    rg->addWidget(new QLabel("Course", resBox));
    ResolutionLabel = new QLabel(resBox);
    rg->addWidget(ResolutionLabel);
    mg->addWidget(resBox, 0, 2, 7, 1);
    Viewer1 = new TGLSceneViewer(material);
    Viewer1->setFixedSize(kPreviewSize, kPreviewSize);
    Viewer1->SetCamera(Camera);
    mg->addWidget(Viewer1, 0, 3, 7, 1);
    Pages->addTab(material, "Material");

    // "Lines"
    auto* lines = new QWidget(Pages);
    auto* lg = new QGridLayout(lines);
    for (int i = 0; i < 8; ++i) {
        LineSwatches[size_t(i)] = swatch(kLineNames[i], lines);
        lg->addWidget(LineSwatches[size_t(i)], i % 4, i / 4);
    }
    lg->addWidget(new QLabel("Line Width", lines), 4, 0);
    LineWidthEdit = new QSpinBox(lines);
    LineWidthEdit->setRange(1, 10);
    lg->addWidget(LineWidthEdit, 4, 1);
    LineDefaults = new QPushButton("Defaults", lines);
    LineDefaults->setToolTip("Restore Defaults");
    lg->addWidget(LineDefaults, 5, 1);
    Pages->addTab(lines, "Lines");

    // "3D BackGround"
    auto* back = new QWidget(Pages);
    auto* bg = new QGridLayout(back);
    DomeSwatch = swatch("Dome Colour", back);
    BaseSwatch = swatch("Base Colour", back);
    BackDefaults = new QPushButton("Defaults", back);
    bg->addWidget(DomeSwatch, 0, 0);
    bg->addWidget(BaseSwatch, 1, 0);
    bg->addWidget(BackDefaults, 2, 0);
    Viewer2 = new TGLSceneViewer(back);
    Viewer2->setFixedSize(kPreviewSize, kPreviewSize);
    Viewer2->SetCamera(Camera);
    bg->addWidget(Viewer2, 0, 1, 4, 1);
    Pages->addTab(back, "3D BackGround");

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    OKBtn->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(viewdlg::HelpButton(this, 810));
    layout->addLayout(buttons);

    // Adding the first tab has already changed the current page before this connection exists. The
    // initial visibility therefore comes from the PageChanged call inside RefreshPreview.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int p) { PageChanged(p); });
    connect(MaterialSwatch, &QToolButton::clicked, this, [this] {
        PickColour(FWork.PlasticColour, MaterialSwatch);
        // With this flag set, RefreshPreview tints a textured material with the plastic colour.
        // Without it the texture is drawn with white.
        FWork.UseTextureColour = true;
        RefreshPreview();
    });
    connect(CollisionSwatch, &QToolButton::clicked, this, [this] {
        PickColour(FWork.CollisionColour, CollisionSwatch);
        // Only the collision cube depends on this colour, so it is updated directly instead of
        // rebuilding the whole preview.
        CollisionCube->Material.FrontProperties.Diffuse = ColourVector(FWork.CollisionColour);
        CollisionCube->StructureChanged();
    });
    connect(DomeSwatch, &QToolButton::clicked, this, [this] {
        PickColour(FWork.DomeColour, DomeSwatch);
        RefreshPreview();
    });
    connect(BaseSwatch, &QToolButton::clicked, this, [this] {
        PickColour(FWork.BaseColour, BaseSwatch);
        RefreshPreview();
    });
    for (size_t i = 0; i < 8; ++i)
        connect(LineSwatches[i], &QToolButton::clicked, this,
                [this, i] { PickColour(FWork.LineColours[i], LineSwatches[i]); });
    // Resets only the working copy, so Cancel still brings the stored lines back. The spin box
    // must be set too, because TakeControls reads the width from it on OK and would otherwise
    // overwrite the 1.
    connect(LineDefaults, &QPushButton::clicked, this, [this] {
        FWork.LineColours = kDefaultLineColours;
        FWork.LineWidth = 1;
        for (size_t i = 0; i < 8; ++i)
            ShowSwatch(LineSwatches[i], FWork.LineColours[i]);
        LineWidthEdit->setValue(1);
    });
    connect(BackDefaults, &QPushButton::clicked, this, [this] {
        // Uses the background colour held at the time of the click, so a value given through
        // SetBK3DColour applies from the next click.
        FWork.DomeColour = FWork.BaseColour = FBK3DColour;
        ShowSwatch(DomeSwatch, FWork.DomeColour);
        ShowSwatch(BaseSwatch, FWork.BaseColour);
        RefreshPreview();
    });
    connect(MaterialType, &QButtonGroup::idClicked, this, [this](int id) { MaterialChosen(id); });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { ChooseTexture(); });
    connect(Resolution, &QSlider::valueChanged, this,
            [this](int v) { ResolutionLabel->setText(ResolutionText(v)); });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // The controls must be read before the copy, or changes to the slider, line width and
        // check box would miss FStored. Nothing goes to disk here; SaveSettings only records that
        // there is something for save_settings to write.
        TakeControls();
        FStored = FWork;
        SaveSettings = true;
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Sampling renders the scene again, so it is put off with a zero timer until the current paint
    // has returned to the event loop. Passing this as the timer's context drops the call if the
    // dialog is destroyed first. Nothing is queued while a sample is being taken.
    for (auto* v : {Viewer1, Viewer2})
        v->OnPostRender = [this](void*, QPainter&) {
            if (!FSampling) QTimer::singleShot(0, this, [this] { SampleTextureColour(); });
        };
}

QString TMrvsMatSetupF::ResolutionText(int position) {
    // At 10 the quotient is the whole number 1, so the text with its decimal place is given
    // outright to match the other positions, such as "0.6" for 6.
    if (position == 10) return "1.0";
    return QString::fromStdString(vcl::FloatToStr(position / 10.0));
}

QImage TMrvsMatSetupF::SwatchPicture(TColor colour) {
    QImage img(18, 18, QImage::Format_RGB32);
    const TColor rgb = vclui::ColorToRGB(colour);
    // The test uses the resolved colour, so a system colour that resolves to white also gets the
    // magenta surround.
    img.fill(rgb == 0xFFFFFF ? QColor(255, 0, 255) : QColor(255, 255, 255));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(vclui::ColorToQColor(rgb));
    // The half-pixel offset centres the one-pixel outline on whole pixels, which keeps its
    // straight edges sharp under antialiasing. The shape spans 2.5 to 15.5 of the 18 pixels.
    p.drawRoundedRect(QRectF(2.5, 2.5, 13, 13), 3, 3);
    return img;
}

void TMrvsMatSetupF::ShowSwatch(QToolButton* swatch, TColor colour) {
    swatch->setIcon(QIcon(QPixmap::fromImage(SwatchPicture(colour))));
}

// The colour argument refers to a field of FWork, and cancelling the picker leaves both it and the
// swatch untouched. All swatches share FCustom, which lies outside the two settings copies, so
// cancelling the setup dialog doesn't roll it back.
void TMrvsMatSetupF::PickColour(TColor& colour, QToolButton* swatch) {
    uint32_t c = uint32_t(colour);
    if (!vcl::ChooseColor(c, &FCustom)) return;
    colour = TColor(c);
    ShowSwatch(swatch, colour);
}

// Runs for user clicks only, since idClicked isn't emitted by setChecked. The tint is dropped so
// that a newly chosen texture first appears in its own colours.
void TMrvsMatSetupF::MaterialChosen(int type) {
    FWork.MaterialType = type;
    BrowseBtn->setEnabled(type == tCustom);
    FWork.UseTextureColour = false;
    RefreshPreview();
}

void TMrvsMatSetupF::ChooseTexture() {
    TDOpenPictureDialog dialog;
    // load_settings replaces a texture it can't find with a folder path ending in a slash.
    // ExtractFilePath returns such a path whole, so the picker opens in that folder.
    const std::string folder = vcl::ExtractFilePath(FWork.CustomTexture);
    dialog.InitialDir = folder.empty() ? GetFolder(fiMyPictures) : folder;
    if (!dialog.Execute()) return;
    FWork.CustomTexture = dialog.FileName;
    TextureFileLabel->setText(QString::fromStdString(dialog.FileName));
    // Checking the button from code doesn't reach MaterialChosen, so the same steps are repeated
    // here: the type, the browse button and the cleared tint.
    MaterialType->button(tCustom)->setChecked(true);
    FWork.MaterialType = tCustom;
    BrowseBtn->setEnabled(true);
    FWork.UseTextureColour = false;
    RefreshPreview();
}

// Returns nullptr when the resolved path is empty or names no file. JPEG decoding is tried first,
// and whatever it rejects goes to QImage, which works out the format itself. The file is read
// again on each refresh with the custom type, so a picture changed on disk shows up at the next
// one.
std::shared_ptr<const TGLImage> TMrvsMatSetupF::CustomImage() const {
    const std::string file = win::ResolvePath(FWork.CustomTexture);
    if (file.empty() || !vcl::FileExists(file)) return nullptr;
    TGLImage jpeg;
    if (LoadJPEGFile(file, jpeg)) return std::make_shared<TGLImage>(std::move(jpeg));
    return ImageOf(QImage(QString::fromStdString(file)));
}

void TMrvsMatSetupF::RefreshPreview() {
    // ShowValues sets this flag while it fills the controls and calls here once after clearing it,
    // so no refresh runs on half-filled controls.
    if (FFilling) return;
    TGLMaterial& m = PreviewCube->Material;
    // The material is reset on every pass so that nothing lingers from the previous type. A black
    // specular colour gives no highlight, which is the matt look; only the gloss case below
    // replaces it with white.
    m.Texture.Disabled = false;
    m.FrontProperties.Specular = {0, 0, 0, 1};
    m.FrontProperties.Shininess = 128;
    std::shared_ptr<const TGLImage> image;
    switch (FWork.MaterialType) {
    case tWood:
    case tMetal:
    case tMarble:
    case tFoam:
        // The first four enum values index FTextures directly. A slot is null if its picture
        // couldn't be loaded, and the cube then falls back to the plain colour below.
        image = FTextures[size_t(FWork.MaterialType)];
        break;
    case tPlasticGloss:
        m.FrontProperties.Shininess = 30;
        m.FrontProperties.Specular = {1, 1, 1, 1};
        break;
    case tCustom:
        image = CustomImage();
        break;
    // Matt plastic ends up here: it needs no image and keeps the reset values.
    default:
        break;
    }
    m.Texture.Image = image;
    // A missing or empty image turns texturing off, so a custom type without a readable file is
    // drawn in the plastic colour with "(None)" as its thumbnail.
    m.Texture.Disabled = !image || image->Width == 0;
    if (m.Texture.Disabled) {
        m.FrontProperties.Diffuse = ColourVector(FWork.PlasticColour);
        QImage none(64, 64, QImage::Format_RGB32);
        none.fill(palette().color(QPalette::Window));
        QPainter p(&none);
        p.setFont(QFont("MS Sans Serif", 8));
        p.setPen(Qt::black);
        p.drawText(none.rect(), Qt::AlignCenter, "(None)");
        p.end();
        TexturePicture->setPixmap(QPixmap::fromImage(none));
    } else {
        // TextureColour is derived here from the flag and the plastic colour. With a tint of
        // 0x808000 the texture loses its red and keeps about half of its green and blue; white
        // changes nothing.
        FWork.TextureColour = FWork.UseTextureColour ? FWork.PlasticColour : 0xFFFFFF;
        m.FrontProperties.Diffuse = ColourVector(FWork.TextureColour);
        TextureSwatch->setPixmap(QPixmap::fromImage(SwatchPicture(FWork.TextureColour)));
        TexturePicture->setPixmap(QPixmap::fromImage(PictureOf(*image)));
    }
    CollisionCube->Material.FrontProperties.Diffuse = ColourVector(FWork.CollisionColour);
    Dome->Material.FrontProperties.Diffuse = ColourVector(FWork.DomeColour);
    Base->Material.FrontProperties.Diffuse = ColourVector(FWork.BaseColour);
    // Applies the visibility for the current page again, which also hides the dome and plane on
    // the first refresh after construction.
    PageChanged(Pages->currentIndex());
    PreviewCube->StructureChanged();
    Scene.EndUpdateAll();
}

// Both viewers draw the same scene through the same camera, so visibility alone makes their
// pictures differ. On page 1, "Lines", all four objects are hidden.
void TMrvsMatSetupF::PageChanged(int page) {
    PreviewCube->SetVisible(page == 0);
    CollisionCube->SetVisible(page == 0);
    Dome->SetVisible(page == 2);
    Base->SetVisible(page == 2);
}

// Renders at the size of Viewer1 on a black background; at 160 x 160 the pixel read is (80, 80).
// The flag stops a second sample from starting inside this one, and a null picture leaves the
// previous sample in place.
void TMrvsMatSetupF::SampleTextureColour() {
    if (FSampling) return;
    FSampling = true;
    const QSize size = Viewer1 ? Viewer1->size() : QSize(kPreviewSize, kPreviewSize);
    const QImage picture = RenderSceneToImage(*Camera, size.width(), size.height(), {0, 0, 0, 1});
    if (!picture.isNull())
        FSampled = vclui::QColorToColor(picture.pixelColor(size.width() / 2, size.height() / 2));
    FSampling = false;
}

// Plastics have an exact colour, so that is returned. Other types have no single colour and report
// the last sample, which includes the preview's lighting.
TColor TMrvsMatSetupF::BilletColor() const {
    const int t = FStored.MaterialType;
    return t == tPlasticGloss || t == tPlasticMatt ? FStored.PlasticColour : FSampled;
}

// This is the live material, not a copy: a caller holding the reference sees the changes made by
// later RefreshPreview calls.
const TGLMaterial& TMrvsMatSetupF::PreviewMaterial() const {
    return PreviewCube->Material;
}

// Takes effect at once, without OK, by writing both copies. Rounding keeps float error from losing
// a step, so 0.6 becomes 6 even if the product falls just under it. In the default rounding mode
// an exact half goes to the even number: 0.25 gives 2.5 and is stored as 2.
void TMrvsMatSetupF::SetMeshGrid(float Value) {
    const float tenths = Value * 10.0f; // single precision, as the setting is kept
    FStored.BilletResolution = int32_t(std::nearbyint(tenths));
    FWork.BilletResolution = FStored.BilletResolution;
    Resolution->setValue(FStored.BilletResolution);
}

void TMrvsMatSetupF::ShowValues() {
    FFilling = true;
    ShowSwatch(MaterialSwatch, FWork.PlasticColour);
    ShowSwatch(CollisionSwatch, FWork.CollisionColour);
    ShowSwatch(DomeSwatch, FWork.DomeColour);
    ShowSwatch(BaseSwatch, FWork.BaseColour);
    for (size_t i = 0; i < 8; ++i)
        ShowSwatch(LineSwatches[i], FWork.LineColours[i]);
    // An id without a button returns null, and the checked button is then left alone.
    if (auto* b = MaterialType->button(FWork.MaterialType)) b->setChecked(true);
    BrowseBtn->setEnabled(FWork.MaterialType == tCustom);
    // Only the label falls back to "*.bmp" when the file isn't found; the path in FWork stays as
    // it is.
    const bool exists = vcl::FileExists(win::ResolvePath(FWork.CustomTexture));
    TextureFileLabel->setText(exists ? QString::fromStdString(FWork.CustomTexture) : "*.bmp");
    RapidCheck->setChecked(FWork.RapidCollision);
    Resolution->setValue(FWork.BilletResolution);
    // The slider signals only when its value changes, so the label is set here for the case where
    // it doesn't. Reading the value back gives the position after the slider has limited it to 1
    // to 10.
    ResolutionLabel->setText(ResolutionText(Resolution->value()));
    LineWidthEdit->setValue(FWork.LineWidth);
    // Must be cleared before the call below, or RefreshPreview would return at once.
    FFilling = false;
    RefreshPreview();
}

void TMrvsMatSetupF::TakeControls() {
    FWork.LineWidth = LineWidthEdit->value();
    FWork.BilletResolution = Resolution->value();
    FWork.RapidCollision = RapidCheck->isChecked();
    // checkedId is -1 when no button is checked, and the type in FWork is then kept.
    if (MaterialType->checkedId() >= 0) FWork.MaterialType = MaterialType->checkedId();
}

// Starts from the stored values, so leftovers in FWork never appear. Restoring after a cancel also
// resets the preview cube, whose material PreviewMaterial hands out.
int TMrvsMatSetupF::ShowModal() {
    FWork = FStored;
    ShowValues();
    Pages->setCurrentIndex(0);
    viewdlg::FixAndCentre(*this, parentWidget());
    const int result = exec();
    if (result != QDialog::Accepted) {
        FWork = FStored;
        ShowValues();
    }
    return result == QDialog::Accepted ? vcl::mrOk : vcl::mrCancel;
}

// Alt+W switches the preview cube between solid and wireframe. RefreshPreview doesn't touch
// PolygonMode, so the choice survives changes of material.
void TMrvsMatSetupF::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_W && (e->modifiers() & Qt::AltModifier)) {
        auto& mode = PreviewCube->Material.PolygonMode;
        mode = mode == pmFill ? pmLines : pmFill;
        PreviewCube->StructureChanged();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TMrvsMatSetupF::LoadTextures() {
    for (size_t i = 0; i < 4; ++i) {
        // Cleared first, so a picture that fails to open or decode leaves an empty slot rather
        // than one from an earlier load.
        FTextures[i] = nullptr;
        QFile f(QString(":/JPEG/") + kTextureNames[i]);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        TGLImage img;
        if (DecodeJPEG(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), img))
            FTextures[i] = std::make_shared<TGLImage>(std::move(img));
    }
}

std::string TMrvsMatSetupF::CustomColourFile(const std::string& settingsFile) {
    return vcl::ChangeFileExt(settingsFile, ".col");
}

// Colours go by line position; the name before the equals sign is ignored. Lines past the
// sixteenth are skipped, and a shorter file leaves the remaining entries white.
std::array<uint32_t, 16> TMrvsMatSetupF::ReadCustomColours(const std::string& colFile) {
    std::array<uint32_t, 16> out;
    out.fill(0xFFFFFF);
    vcl::TStringList lines;
    if (!vcl::FileExists(colFile) || !lines.LoadFromFile(colFile)) return out;
    for (int i = 0; i < lines.Count() && i < 16; ++i) {
        const std::string value = lines.ValueFromIndex(i);
        char* end = nullptr;
        const unsigned long long v = std::strtoull(value.c_str(), &end, 16);
        // The whole value must be hexadecimal and fit in 24 bits: "0000FF" gives 255, while "12G"
        // and "1000000" give white. The empty test is needed because strtoull returns 0 for an
        // empty text and stops at its end, which would pass as black.
        const bool ok = !value.empty() && end && *end == '\0' && v <= 0xFFFFFF;
        out[size_t(i)] = ok ? uint32_t(v) : 0xFFFFFF;
    }
    return out;
}

bool TMrvsMatSetupF::WriteCustomColours(const std::string& colFile, const std::array<uint32_t, 16>& colours) {
    std::string text;
    for (size_t i = 0; i < 16; ++i) {
        char line[32];
        // Names run from ColorA to ColorP. The mask keeps the number to six digits, so 255 becomes
        // "ColorA=0000FF" and ReadCustomColours accepts each line written here.
        std::snprintf(line, sizeof line, "Color%c=%06X\r\n", char('A' + i), unsigned(colours[i] & 0xFFFFFF));
        text += line;
    }
    return vcl::WriteFileAtomic(colFile, text);
}

// Values are gathered in a local copy that starts with the defaults, so a missing key keeps its
// default. The file and section names are remembered for save_settings.
void TMrvsMatSetupF::load_settings(const std::string& FileName, const std::string& Section) {
    FFileName = FileName;
    FSection = Section;
    TMatSetupValues v;
    v.DomeColour = v.BaseColour = FBK3DColour;
    v.LineColours = kDefaultLineColours;
    if (!FileName.empty()) {
        vcl::TMemIniFile ini(FileName);
        const std::string& s = Section;
        v.PlasticColour = ini.ReadInteger(s, "Plastic Colour", v.PlasticColour);
        v.CustomTexture = ini.ReadString(s, "Custom Texture", "");
        // The limit keeps a hand-edited file within the seven TTextures values, each of which has
        // a radio button. Resolution and line width are held to the ranges of their controls in
        // the same way.
        v.MaterialType = std::clamp(ini.ReadInteger(s, "Material Type", v.MaterialType), 0, 6);
        v.BilletResolution = std::clamp(ini.ReadInteger(s, "Billet Resolution", v.BilletResolution), 1, 10);
        v.TextureColour = ini.ReadInteger(s, "Texture Colour", v.TextureColour);
        v.UseTextureColour = ini.ReadBool(s, "Use Texture Colour", v.UseTextureColour);
        v.LineWidth = std::clamp(ini.ReadInteger(s, "Line Width", v.LineWidth), 1, 10);
        v.CollisionColour = ini.ReadInteger(s, "Collision Colour", v.CollisionColour);
        v.RapidCollision = ini.ReadBool(s, "Rapid Collision", v.RapidCollision);
        v.DomeColour = ini.ReadInteger(s, "Dome Colour", v.DomeColour);
        v.BaseColour = ini.ReadInteger(s, "Base Colour", v.BaseColour);
        for (size_t i = 0; i < 8; ++i)
            v.LineColours[i] = ini.ReadInteger(s, "Line Colour_" + std::to_string(i), v.LineColours[i]);
        FCustom = ReadCustomColours(CustomColourFile(FileName));
    } else {
        FCustom.fill(0xFFFFFF);
    }
    // A texture that no longer exists is replaced by the pictures folder; the trailing slash lets
    // ChooseTexture recognise it as a folder.
    if (!vcl::FileExists(win::ResolvePath(v.CustomTexture))) v.CustomTexture = GetFolder(fiMyPictures) + "/";
    // Must come before ShowValues, whose refresh takes its image from FTextures.
    LoadTextures();
    FStored = FWork = v;
    ShowValues();
}

// Writes FStored, so edits that haven't been confirmed with OK stay out of the file.
void TMrvsMatSetupF::save_settings() {
    if (!FFileName.empty()) {
        vcl::TMemIniFile ini(FFileName);
        const std::string& s = FSection;
        const TMatSetupValues& v = FStored;
        ini.WriteInteger(s, "Plastic Colour", v.PlasticColour);
        ini.WriteString(s, "Custom Texture", v.CustomTexture);
        ini.WriteInteger(s, "Material Type", v.MaterialType);
        ini.WriteInteger(s, "Billet Resolution", v.BilletResolution);
        ini.WriteInteger(s, "Texture Colour", v.TextureColour);
        ini.WriteBool(s, "Use Texture Colour", v.UseTextureColour);
        ini.WriteInteger(s, "Line Width", v.LineWidth);
        ini.WriteInteger(s, "Collision Colour", v.CollisionColour);
        ini.WriteBool(s, "Rapid Collision", v.RapidCollision);
        ini.WriteInteger(s, "Dome Colour", v.DomeColour);
        ini.WriteInteger(s, "Base Colour", v.BaseColour);
        for (size_t i = 0; i < 8; ++i)
            ini.WriteInteger(s, "Line Colour_" + std::to_string(i), v.LineColours[i]);
        // TMemIniFile holds the written values in memory until this call puts them on disk.
        ini.UpdateFile();
        WriteCustomColours(CustomColourFile(FFileName), FCustom);
    }
    SaveSettings = false;
}
