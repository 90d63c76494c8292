#include "cam/GerberWizForm.h"

#include "core/GeneralUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/StringList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

QDoubleSpinBox* RealEdit(QWidget* parent, double lo, double hi, double step, double value) {
    auto* e = new QDoubleSpinBox(parent);
    e->setRange(lo, hi);
    e->setSingleStep(step);
    e->setDecimals(3);
    e->setValue(value);
    return e;
}

QComboBox* ToolChoice(QWidget* parent) {
    auto* c = new QComboBox(parent);
    for (int i = 1; i <= 16; ++i)
        c->addItem(QString::number(i));
    return c;
}

void AddMaterial(gls::TGLMaterialLibrary& lib, const std::string& name, gls::TColorVector diffuse,
                 float transparency = 0) {
    auto* m = lib.AddTextureMaterial(name);
    m->Material.FrontProperties.Diffuse = diffuse;
    m->Material.FrontProperties.Ambient = {diffuse.X * 0.3f, diffuse.Y * 0.3f, diffuse.Z * 0.3f, 1};
    if (transparency > 0) m->Material.SetTransparency(transparency);
}

} // namespace

TGWizForm::TGWizForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("PCB Manufacture Wizard");
    BuildScene();
    auto* outer = new QHBoxLayout(this);
    auto* column = new QVBoxLayout;
    outer->addLayout(column);
    Pages = new QStackedWidget(this);
    column->addWidget(Pages);

    auto page = [&](auto fill) {
        auto* w = new QWidget(Pages);
        auto* l = new QVBoxLayout(w);
        fill(w, l);
        l->addStretch();
        Pages->addWidget(w);
    };
    page([&](QWidget* w, QVBoxLayout* l) {
        auto* read = new QPushButton("Read Gerber File", w);
        l->addWidget(read);
        l->addWidget(
            new QLabel("The file must be an RS-274X Gerber file.\nDrilling is generated automatically.", w));
        connect(read, &QPushButton::clicked, this, [this] {
            vcl::TOpenDialog d;
            d.Filter = "Gerber Files (*.gb?)|*.gb*";
            d.DefaultExt = ".gbr";
            if (d.Execute()) LoadGerber(d.FileName);
        });
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        l->addWidget(new QLabel("Width (X)", w));
        BilletXEdit = RealEdit(w, 0, 2000, 5, 100);
        l->addWidget(BilletXEdit);
        l->addWidget(new QLabel("Height (Y)", w));
        BilletYEdit = RealEdit(w, 0, 2000, 5, 100);
        l->addWidget(BilletYEdit);
        auto* autoSize = new QPushButton("Auto Size", w);
        l->addWidget(autoSize);
        connect(autoSize, &QPushButton::clicked, this, [this] {
            Wizard.AutoSize();
            ShowBillet();
        });
        for (QDoubleSpinBox* e : {BilletXEdit, BilletYEdit})
            connect(e, &QDoubleSpinBox::valueChanged, this, [this] {
                if (!Wizard.GerberData->ExtentsOK) Wizard.GerberData->GetExtents(Wizard.Circuit);
                const TExtents& x = Wizard.GerberData->Extents;
                Wizard.BilletX = BilletXEdit->value();
                Wizard.BilletY = BilletYEdit->value();
                Wizard.BilletCentreX = x.XMin > 0 ? Wizard.BilletX / 2 : x.XMin + Wizard.BilletX / 2;
                Wizard.BilletCentreY = x.YMin > 0 ? Wizard.BilletY / 2 : x.YMin + Wizard.BilletY / 2;
                RebuildScene();
            });
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        ComponentSide = new QRadioButton("Component Side", w);
        SolderSideButt = new QRadioButton("Solder Side", w);
        ComponentSide->setChecked(true);
        l->addWidget(ComponentSide);
        l->addWidget(SolderSideButt);
        l->addWidget(new QLabel("Turn the board:", w));
        TurnChoice = new QComboBox(w);
        TurnChoice->addItems({"Horizontally in the X axis", "Vertically in the Yaxis"});
        TurnChoice->setEnabled(false);
        l->addWidget(TurnChoice);
        auto apply = [this] {
            TurnChoice->setEnabled(SolderSideButt->isChecked());
            Wizard.SetSide(SolderSideButt->isChecked(), TurnChoice->currentIndex() == 1);
        };
        connect(SolderSideButt, &QRadioButton::toggled, this, apply);
        connect(TurnChoice, &QComboBox::currentIndexChanged, this, apply);
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        l->addWidget(new QLabel("Cutter Diameter", w));
        DiamEdit = RealEdit(w, 0.05, 20, 0.05, 0.25);
        l->addWidget(DiamEdit);
        l->addWidget(new QLabel("Cutting Depth", w));
        DepthEdit = RealEdit(w, 0.03, 10, 0.1, 0.3);
        l->addWidget(DepthEdit);
        l->addWidget(new QLabel("Tool No.", w));
        ToolNo = ToolChoice(w);
        l->addWidget(ToolNo);
        AdditionalPasses = new QCheckBox("Additional isolation gap passes", w);
        l->addWidget(AdditionalPasses);
        l->addWidget(new QLabel("Number of passes", w));
        PassesChoice = new QComboBox(w);
        for (int i = 1; i <= 15; ++i)
            PassesChoice->addItem(QString::number(i));
        l->addWidget(PassesChoice);
        l->addWidget(new QLabel("% of cutter diameter", w));
        PercentChoice = new QComboBox(w);
        for (int i = 1; i <= 9; ++i)
            PercentChoice->addItem(QString::number(i * 10));
        PercentChoice->setCurrentIndex(7);
        l->addWidget(PercentChoice);
        l->addWidget(new QLabel("Retract Safe Height", w));
        RetractEdit = RealEdit(w, 0.5, 50, 0.5, 3);
        l->addWidget(RetractEdit);
        Warning = new QLabel("WARNING - Possible isolation problem - cutter too big. ", w);
        Warning->setStyleSheet("color: red");
        Warning->hide();
        l->addWidget(Warning);
        connect(DiamEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
            Wizard.SetCutterDiameter(v);
            NextButt->setText("Calculate...");
        });
        auto passes = [this] {
            PassesChoice->setEnabled(AdditionalPasses->isChecked());
            PercentChoice->setEnabled(AdditionalPasses->isChecked());
            Wizard.SetPasses(AdditionalPasses->isChecked(), PassesChoice->currentIndex() + 1,
                             PercentChoice->currentIndex() + 1);
            if (Wizard.ToolPathDirty) NextButt->setText("Calculate...");
        };
        connect(AdditionalPasses, &QCheckBox::toggled, this, passes);
        connect(PassesChoice, &QComboBox::currentIndexChanged, this, passes);
        connect(PercentChoice, &QComboBox::currentIndexChanged, this, passes);
        PassesChoice->setEnabled(false);
        PercentChoice->setEnabled(false);
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        DrillGroupsLabel = new QLabel(w);
        l->addWidget(DrillGroupsLabel);
        l->addWidget(new QLabel("Drilling Depth", w));
        DrillDepthEdit = RealEdit(w, 0.03, 10, 0.1, 2);
        l->addWidget(DrillDepthEdit);
        auto* readDrill = new QPushButton("Read Drill File", w);
        auto* autoDrill = new QPushButton("Auto Drill", w);
        autoDrill->setEnabled(false);
        l->addWidget(readDrill);
        l->addWidget(autoDrill);
        PilotOnly = new QCheckBox("Pilot Drill Only:", w);
        PilotOnly->setChecked(true);
        l->addWidget(PilotOnly);
        PilotToolNo = ToolChoice(w);
        l->addWidget(PilotToolNo);
        connect(readDrill, &QPushButton::clicked, this, [this, autoDrill] {
            vcl::TOpenDialog d;
            d.Filter = "NC Drill Files (*.dr?)|*.dr*";
            const std::filesystem::path g(GerberFile);
            d.InitialDir = g.parent_path().string();
            d.FileName = g.stem().string() + ".drl";
            if (!d.Execute()) return;
            const std::string message = Wizard.LoadDrillFile(d.FileName);
            if (!message.empty()) vcl::ShowMessage(message);
            autoDrill->setEnabled(true);
            RebuildScene();
        });
        connect(autoDrill, &QPushButton::clicked, this, [this, autoDrill] {
            Wizard.AutoDrill();
            autoDrill->setEnabled(false);
            RebuildScene();
        });
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        SpeedFeedLabel = new QLabel(w);
        l->addWidget(SpeedFeedLabel);
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        CreateCNCButt = new QPushButton("Create CNC", w);
        auto* restart = new QPushButton("Restart", w);
        OutputCutterPath = new QCheckBox("Output cutter path", w);
        OutputDrilling = new QCheckBox("Output drilling operation", w);
        SpotDrill = new QCheckBox("Spot drill all holes", w);
        CutCCW = new QCheckBox("Cut CCW around tracks", w);
        OutputCutterPath->setChecked(true);
        SpotDrill->setChecked(true);
        for (QWidget* x : std::initializer_list<QWidget*>{CreateCNCButt, restart, OutputCutterPath,
                                                          OutputDrilling, SpotDrill, CutCCW})
            l->addWidget(x);
        for (QCheckBox* c : {OutputCutterPath, OutputDrilling, SpotDrill})
            connect(c, &QCheckBox::toggled, this, [this] {
                CreateCNCButt->setEnabled(OutputCutterPath->isChecked() || OutputDrilling->isChecked() ||
                                          SpotDrill->isChecked());
            });
        connect(restart, &QPushButton::clicked, this, [this] { ShowPage(Cutvane ? 1 : 0); });
        connect(CreateCNCButt, &QPushButton::clicked, this, [this] {
            if (Cutvane) {
                CreateCNC("");
                return;
            }
            vcl::TSaveDialog d;
            d.Filter = "FNC Files (*.fnc)|*.fnc|All Files (*.*)|*.*";
            d.DefaultExt = ".fnc";
            const std::filesystem::path g(GerberFile);
            d.InitialDir = g.parent_path().string();
            d.FileName = g.stem().string() + ".fnc";
            if (d.Execute()) CreateCNC(d.FileName);
        });
    });

    auto* buttons = new QHBoxLayout;
    PrevButt = new QPushButton("< Prev", this);
    NextButt = new QPushButton("Next >", this);
    buttons->addWidget(PrevButt);
    buttons->addWidget(NextButt);
    column->addLayout(buttons);
    connect(NextButt, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(PrevButt, &QPushButton::clicked, this, [this] { PrevClick(); });

    SceneViewer = new gls::TGLSceneViewer(this);
    SceneViewer->SetCamera(Camera);
    SceneViewer->SetBackgroundColor({0.2f, 0.2f, 0.25f, 1});
    SceneViewer->setMinimumSize(500, 400);
    outer->addWidget(SceneViewer, 1);
    ShowPage(0);
}

TGWizForm::~TGWizForm() {
    // the viewer's renderer goes while its context still exists, before the scene it shows
    delete SceneViewer;
}

void TGWizForm::BuildScene() {
    AddMaterial(Materials, "Copper", {0.890f, 0.557f, 0.255f, 1});
    AddMaterial(Materials, "Board", {0, 0.396f, 0.055f, 1}, 0.4f);
    AddMaterial(Materials, "Drills", {1, 1, 0, 1});
    AddMaterial(Materials, "DrillsDisabled", {1, 1, 0, 1}, 0.7f);
    auto& root = Scene.Objects();
    auto* lamp = root.AddNewChild<gls::TGLLightSource>();
    lamp->SetPosition(50, -100, 300);
    auto* lamp2 = root.AddNewChild<gls::TGLLightSource>();
    lamp2->SetPosition(-50, 100, 300);
    CameraTarget = root.AddNewChild<gls::TGLDummyCube>();
    Camera = CameraTarget->AddNewChild<gls::TGLCamera>();
    Camera->DepthOfView = 5000;
    Camera->FocalLength = 50;
    Camera->TargetObject = CameraTarget;
    Camera->SetPosition(0, -60, 120);
    Camera->SetUp({0, 0, 1});
    Camera->PointTo({0, 0, 0}, {0, 0, 1});
    Circuit = root.AddNewChild<gls::TGLExtrusionSolid>();
    Circuit->Height = 0.1f;
    Circuit->SetPosition(0, 0, 0.05f);
    Materials.ApplyTo(Circuit->Material, "Copper");
    Drills = root.AddNewChild<gls::TGLDummyCube>();
    CircuitBoard = root.AddNewChild<gls::TGLCube>();
    Materials.ApplyTo(CircuitBoard->Material, "Board");
}

void TGWizForm::RebuildScene() {
    const bool turnX = Wizard.SolderSide && !Wizard.SolderSideY, turnY = Wizard.SolderSideY;
    auto place = [&](double x, double y) {
        return gls::TAffineVector{static_cast<float>(turnX ? Wizard.MirrorShiftX - x : x),
                                  static_cast<float>(turnY ? Wizard.MirrorShiftY - y : y), 0};
    };
    Circuit->Contours.clear();
    for (const auto& loop : Wizard.Circuit.GetOutline()) {
        gls::TGLContour c;
        for (const auto& p : loop)
            c.Nodes.Add(place(p.X, p.Y));
        Circuit->Contours.push_back(std::move(c));
    }
    // Loops come counter-clockwise round copper and clockwise round holes; a mirror swaps both, and
    // the later contours count reversed.
    for (size_t i = 0; i < Circuit->Contours.size(); ++i)
        if ((i > 0) != (turnX || turnY)) Circuit->Contours[i].Nodes.Reverse();
    Circuit->StructureChanged();
    Drills->DeleteChildren();
    for (const auto& g : Wizard.DrillGroupList) {
        auto* group = Drills->AddNewChild<gls::TGLDummyCube>();
        group->SetVisible(g.Checked);
        for (const auto& h : g.Holes) {
            auto* c = group->AddNewChild<gls::TGLCylinder>();
            c->TopRadius = c->BottomRadius = static_cast<float>(g.DrillDiameter / 2);
            c->Height = 8;
            c->SetPosition(place(h.X, h.Y));
            c->Pitch(90);
            Materials.ApplyTo(c->Material, h.Disabled ? "DrillsDisabled" : "Drills");
        }
    }
    CircuitBoard->SetSize(static_cast<float>(Wizard.BilletX), static_cast<float>(Wizard.BilletY),
                          static_cast<float>(Wizard.BilletZ));
    CircuitBoard->SetPosition(static_cast<float>(Wizard.BilletCentreX),
                              static_cast<float>(Wizard.BilletCentreY),
                              static_cast<float>(-Wizard.BilletZ / 2));
}

void TGWizForm::AimCamera() {
    Wizard.GerberData->GetExtents(Wizard.Circuit);
    const TExtents& e = Wizard.GerberData->Extents;
    CameraTarget->SetPosition(static_cast<float>((e.XMax + e.XMin) / 2),
                              static_cast<float>((e.YMax + e.YMin) / 2), 0);
    const double size = std::max({e.XMax - e.XMin, e.YMax - e.YMin, 10.0});
    Camera->SetPosition(0, static_cast<float>(-size * 0.6), static_cast<float>(size * 1.2));
    Camera->PointTo(CameraTarget->AbsolutePosition().Affine(), {0, 0, 1});
}

bool TGWizForm::LoadGerber(const std::string& FileName) {
    if (!Wizard.LoadGerber(FileName)) {
        std::string text =
            "Open failed - Either not an RS-274X Gerber file\ror aperture data table is missing";
        if (!Wizard.LastError.empty()) text += "\r" + Wizard.LastError;
        vcl::ShowMessage(text);
        return false;
    }
    GerberFile = FileName;
    RebuildScene();
    AimCamera();
    NextButt->setEnabled(true);
    return true;
}

int TGWizForm::PageIndex() const {
    return Pages->currentIndex();
}

void TGWizForm::ShowPage(int Index) {
    Pages->setCurrentIndex(std::clamp(Index, 0, 6));
    const int first = Cutvane ? 1 : 0;
    PrevButt->setEnabled(PageIndex() > first);
    NextButt->setEnabled(PageIndex() < 6 && (PageIndex() > 0 || !Wizard.GerberData->Apertures.empty()));
    NextButt->setText(PageIndex() == 3 && Wizard.ToolPathDirty ? "Calculate..." : "Next >");
    if (PageIndex() == 4) {
        std::string groups;
        for (size_t i = 0; i < Wizard.DrillGroupList.size(); ++i) {
            const auto& g = Wizard.DrillGroupList[i];
            groups += FloatToStrU(g.DrillDiameter, Wizard.FUnits) +
                      (Wizard.FUnits == TUnits::Inch ? "\"" : "mm") + "  Tool. " +
                      std::to_string(g.DrillToolNo) + "\n";
        }
        DrillGroupsLabel->setText(QString::fromStdString(groups));
    }
    if (PageIndex() == 5) {
        Wizard.CutterTool = ToolNo->currentIndex() + 1;
        Wizard.PilotTool = PilotToolNo->currentIndex() + 1;
        Wizard.PilotOnly = PilotOnly->isChecked();
        Wizard.BuildToolList();
        std::string list;
        for (const auto& t : Wizard.ToolList)
            list += "T" + std::to_string(t.ToolNumber) + " Feed: " + FloatToStrU(t.FeedValue, Wizard.FUnits) +
                    "    Speed: " + std::to_string(t.SpeedValue) + "\n";
        SpeedFeedLabel->setText(QString::fromStdString(list));
    }
    if (PageIndex() == 6) {
        OutputDrilling->setEnabled(std::any_of(Wizard.DrillGroupList.begin(), Wizard.DrillGroupList.end(),
                                               [](auto& g) { return g.Checked; }));
        SpotDrill->setEnabled(OutputDrilling->isEnabled());
    }
}

void TGWizForm::NextClick() {
    if (PageIndex() == 3 && Wizard.ToolPathDirty) {
        CalculateClick();
        return;
    }
    ShowPage(PageIndex() + 1);
}

void TGWizForm::PrevClick() {
    ShowPage(PageIndex() - 1);
}

void TGWizForm::CalculateClick() {
    Wizard.SetCutterDiameter(DiamEdit->value());
    Wizard.Calculate();
    Warning->setVisible(Wizard.IsolationWarning);
    NextButt->setText("Next >");
}

void TGWizForm::SetUnits(TUnits U) {
    Wizard.FUnits = U;
}
double TGWizForm::LastDepth() const {
    return DepthEdit->value();
}
void TGWizForm::SetDepth(double v) {
    DepthEdit->setValue(v);
}
double TGWizForm::LastDiam() const {
    return DiamEdit->value();
}
void TGWizForm::SetDiam(double v) {
    const QSignalBlocker block(DiamEdit);
    DiamEdit->setValue(v);
    Wizard.CutterDiameter = DiamEdit->value();
}
double TGWizForm::LastRetract() const {
    return RetractEdit->value();
}
void TGWizForm::SetRetract(double v) {
    RetractEdit->setValue(v < 0.5 ? 3 : v);
}

void TGWizForm::SetBilletSize(double x, double y) {
    Wizard.BilletX = x;
    Wizard.BilletY = y;
    Wizard.BilletCentreX = x / 2;
    Wizard.BilletCentreY = y / 2;
    Wizard.BilletZ = 1.6;
    ShowBillet();
}

void TGWizForm::ShowBillet() {
    const QSignalBlocker bx(BilletXEdit), by(BilletYEdit);
    BilletXEdit->setValue(Wizard.BilletX);
    BilletYEdit->setValue(Wizard.BilletY);
    RebuildScene();
}

TPcbJob TGWizForm::JobFromControls() {
    Wizard.CutDepth = DepthEdit->value();
    Wizard.DrillDepth = DrillDepthEdit->value();
    Wizard.CutterTool = ToolNo->currentIndex() + 1;
    Wizard.PilotTool = PilotToolNo->currentIndex() + 1;
    Wizard.PilotOnly = PilotOnly->isChecked();
    if (Wizard.ToolsDirty || Wizard.ToolList.empty()) Wizard.BuildToolList();
    TPcbJob j = Wizard.MakeJob();
    j.RetractString = FloatToStrU(RetractEdit->value(), Wizard.FUnits);
    j.OutputCutterPath = OutputCutterPath->isChecked();
    j.OutputDrilling = OutputDrilling->isChecked();
    j.SpotDrill = SpotDrill->isChecked();
    j.CutCCW = CutCCW->isChecked();
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &j.When);
    return j;
}

void TGWizForm::CreateCNC(const std::string& FileName) {
    CNCStrings = Wizard.CreateProgram(JobFromControls());
    if (FileName.empty()) {
        accept();
        return;
    }
    vcl::TStringList out;
    for (const auto& l : CNCStrings)
        out.Add(l);
    if (!out.SaveToFile(FileName)) vcl::ShowMessage("Cannot write " + FileName + ": " + out.LastError());
}

int32_t TGWizForm::LastCutter() const {
    return ToolNo->currentIndex() + 1;
}
void TGWizForm::SetCutterTool(int32_t Tool) {
    ToolNo->setCurrentIndex(std::clamp(Tool, 1, 16) - 1);
}
int32_t TGWizForm::LastPilotDrill() const {
    return PilotToolNo->currentIndex() + 1;
}
void TGWizForm::SetPilotDrill(int32_t Tool) {
    PilotToolNo->setCurrentIndex(std::clamp(Tool, 1, 16) - 1);
}
bool TGWizForm::PilotOnlyMode() const {
    return PilotOnly->isChecked();
}
void TGWizForm::SetPilotOnly(bool On) {
    PilotOnly->setChecked(On);
}
bool TGWizForm::IsCutCCW() const {
    return CutCCW->isChecked();
}
void TGWizForm::SetCutCCW(bool On) {
    CutCCW->setChecked(On);
}
void TGWizForm::SetMaxima(int32_t MaxSpeed, int32_t MaxFeed) {
    if (MaxSpeed > 0) Wizard.FMaxSpeed = MaxSpeed;
    if (MaxFeed > 0) Wizard.FMaxFeed = MaxFeed;
}
