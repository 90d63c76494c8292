/*
 * Runs the drawing import as a modal wizard around one CAD control. ImportDXF gives the form the
 * host's callback and the drawing, and the first show loads it and wires the pages. Next and Back
 * move through Frames, InitFrame handing each page the layers, origin and billet chosen before it,
 * while the entity page opens over the cut page. The path generator reports every move to
 * OutputMoveEvent, which checks it against the billet and draws it when animating. Generating and
 * posting pump messages, so handlers that could leave a page or close the form ask Busy first.
 */
#include "cam/DxfCAMMain.h"

#include "cam/ArcInterpolator.h"
#include "cam/ImportDlgs.h"
#include "cam/PostProcSupport.h"
#include "platform/app/Application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

TCAMMain* CAMMain = nullptr;

namespace {

constexpr int32_t ToolpathColor = 60;
// Also marks drawn moves that leave the billet, whatever their type.
constexpr int32_t RapidColor = 1;

// The origin symbol: a circle in quarters, two of them filled.
QImage MakeDatumImage() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::black);
    // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock, so 90
    // * 16 is a quarter turn. Starting at 0 and 180 fills the upper right and lower left quarters.
    p.drawPie(QRectF(2, 2, 28, 28), 0, 90 * 16);
    p.drawPie(QRectF(2, 2, 28, 28), 180 * 16, 90 * 16);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    return img;
}

QImage MakeToolImage() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 160), 2));
    // The alpha of 120 out of 255 lets the drawing show through the tool.
    p.setBrush(QColor(120, 160, 255, 120));
    p.drawEllipse(QRectF(1, 1, 30, 30));
    p.drawLine(16, 4, 16, 28);
    p.drawLine(4, 16, 28, 16);
    return img;
}

QToolButton* ToolButton(QToolBar* bar, const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}

double Deg(double radians) {
    return radians * 180 / std::numbers::pi;
}

} // namespace

// ---- the form

TCAMMain::TCAMMain(QWidget* owner) : QDialog(owner), Click(this) {
    setWindowTitle("Drawing Import CAM");
    setObjectName("CAMMain");
    setProperty("HelpContext", HelpContext);
    resize(678, 580);
    setMinimumHeight(580);

    // Creation, steps 1 and 2.
    FirstPaint = true;
    FPicModule = std::make_unique<TPicModule>();
    // The global pointer borrows the form's module; the destructor resets it only if it still
    // points to this one.
    PicModule = FPicModule.get();
    hSimulationLayer = 0;
    DatumImage = MakeDatumImage();
    ToolImage = MakeToolImage();

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto* panelMain = new QWidget(this);
    panelMain->setObjectName("PanelMain");
    auto* main = new QVBoxLayout(panelMain);
    main->setContentsMargins(0, 0, 0, 0);
    ToolBarZoom = new QToolBar("Zoom", panelMain);
    ToolBarZoom->setObjectName("ToolBarZoom");
    TBtnZWindow = ToolButton(ToolBarZoom, "TBtnZWindow", "Rectangle", "Zoom Rectangle");
    TBtnZExtents = ToolButton(ToolBarZoom, "TBtnZExtents", "Extents", "Zoom Extents");
    TBtnZPlus = ToolButton(ToolBarZoom, "TBtnZPlus", "In", "Zoom In");
    TBtnZMinus = ToolButton(ToolBarZoom, "TBtnZMinus", "Out", "Zoom Out");
    TBtPUp = ToolButton(ToolBarZoom, "TBtPUp", QString::fromUtf8("\u2191"), "Pan Up");
    TBtPDown = ToolButton(ToolBarZoom, "TBtPDown", QString::fromUtf8("\u2193"), "Pan Down");
    TBtPLeft = ToolButton(ToolBarZoom, "TBtPLeft", QString::fromUtf8("\u2190"), "Pan Left");
    TBtPRight = ToolButton(ToolBarZoom, "TBtPRight", QString::fromUtf8("\u2192"), "Pan Right");
    ToolBarZoom->hide();
    Vecad = new dev::TVecadControl(panelMain);
    Vecad->setObjectName("Vecad");
    StatusPanel = new QWidget(panelMain);
    StatusPanel->setObjectName("StatusPanel");
    auto* status = new QHBoxLayout(StatusPanel);
    ProgressLabel = new QLabel("  Loading:  ", StatusPanel);
    Progress = new QProgressBar(StatusPanel);
    Progress->setRange(0, 100);
    status->addWidget(ProgressLabel);
    status->addWidget(Progress, 1);
    StatusPanel->hide();
    main->addWidget(ToolBarZoom);
    main->addWidget(Vecad, 1);
    main->addWidget(StatusPanel);

    PanelRight = new QWidget(this);
    PanelRight->setObjectName("PanelRight");
    PanelRight->setFixedWidth(249);
    auto* right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    PanelBtns = new QWidget(PanelRight);
    PanelBtns->setObjectName("PanelBtns");
    auto* buttons = new QHBoxLayout(PanelBtns);
    BtnBack = new QPushButton("< Back", PanelBtns);
    BtnNext = new QPushButton("Next >", PanelBtns);
    BtnCancel = new QPushButton("Cancel", PanelBtns);
    BtnBack->setObjectName("BtnBack");
    BtnNext->setObjectName("BtnNext");
    BtnCancel->setObjectName("BtnCancel");
    for (QPushButton* b : {BtnBack, BtnNext, BtnCancel}) {
        // Buttons in a QDialog are auto-default, so Enter in an edit field could otherwise press
        // one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Nothing to go to until a drawing is loaded and its page says it is ready.
    BtnBack->setEnabled(false);
    BtnNext->setEnabled(false);
    top->addWidget(panelMain, 1);
    top->addWidget(PanelRight);

    // Step 3: the CAD control, in this order.
    dev::TVecadControl& cad = *Vecad;
    cad.SetColor(256, 0);
    cad.SetColor(261, 0);
    for (auto [number, value] : {std::pair{4, 40},
                                 {42, 1},
                                 {3, 0},
                                 {11, 0},
                                 {12, 0},
                                 {44, 20},
                                 {17, 0},
                                 {5, 7},
                                 {6, 4},
                                 {7, 10},
                                 {23, 4},
                                 {48, 1}})
        cad.SetParam(number, value);
    for (int32_t menu : {3, 2, 7, 1, 4, 5, 6})
        cad.MenuClear(menu);
    cad.PutPaintMark(false);
    cad.SetColor(7, 0x000000);
    cad.SetColor(0, 0xFFFFFF);
    cad.SetColor(ToolpathColor, 15180157);
    double zoom, panH, panV;
    // Read so that the zoom coefficient can be handed back unchanged; only the two pan
    // coefficients are replaced.
    cad.GetViewCoefs(zoom, panH, panV);
    cad.SetViewCoefs(zoom, 0.1, 0.1);
    cad.OnFontReplace = [&cad](void*) { cad.SetReturnInt(1); };
    cad.OnCodePage = [&cad](void*) { cad.SetReturnInt(1); };
    cad.OnLoadSaveProgress = [this](void*, int32_t mode, int32_t step, int32_t percent) {
        LoadProgress(mode, step, percent);
    };
    cad.OnRegenProgress = [this](void*, int32_t step, int32_t percent) { RegenProgress(step, percent); };
    cad.OnPaint = [this](void*, QPainter& p, int32_t mode, int32_t w, int32_t h, double scale) {
        VecadPaint(p, mode, w, h, scale);
    };

    // Step 4: the pages, only the layers page visible.
    IWLayers = new TIWLayers(PanelRight);
    IWBillet = new TIWBillet(PanelRight);
    AddCutType = new TWizAddCutType(PanelRight);
    SelectEnts = new TWizSelectEnts(PanelRight);
    PostProcessor = new TWizPostProcess(PanelRight);
    for (QWidget* page :
         std::initializer_list<QWidget*>{IWLayers, IWBillet, AddCutType, SelectEnts, PostProcessor}) {
        right->addWidget(page, 1);
        page->setVisible(page == IWLayers);
    }
    right->addWidget(PanelBtns);

    // Step 5: the post page and the path generator.
    PostProcessor->OnSimulate = [this](void*) { StartSimulation(); };
    PostProcessor->OnPosted = [this](QObject* sender) { PostComplete(sender); };
    PathGen = std::make_unique<TPathGenerator>();
    // The generator works directly on the control's document, so the paths it adds appear in the
    // view.
    PathGen->FVeCad = &cad.Document();
    PathGen->FResolution = 0.25f;
    // Pumping messages here lets Escape reach eventFilter during a long generation. It also lets
    // button clicks through, which is why the handlers test Busy.
    PathGen->FOnRegen = [this](void*) {
        vcl::ProcessMessages();
        Vecad->Regen();
    };
    PathGen->FOnOutputMoveEvent = [this](void* sender, TMachiningItem* item) {
        OutputMoveEvent(sender, item);
    };

    // Steps 6 and 7.
    CutTypeList.Clear();
    // PostComplete writes this same section and key, so the height used for one output is offered
    // in the next run.
    CutRetract = postproc::ReadMainIniFloat("GERBER", "CUTRETRACT", 3.0);

    // Repeats a held zoom or pan button every 100 ms; ZoomPress starts it and ZoomRelease stops
    // it.
    Click.SetInterval(100);
    Click.SetEnabled(false);
    Click.OnTimer = [this](void*) { ClickTimer(); };
    connect(BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
    connect(BtnBack, &QPushButton::clicked, this, [this] { BtnBackClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        if (Busy()) return;
        PostProcessor->Animate = false;
        reject();
    });
    connect(TBtnZWindow, &QToolButton::clicked, this, [this] { Vecad->Execute(dev::VC_ZOOM_WINDOW); });
    connect(TBtnZExtents, &QToolButton::clicked, this, [this] { Vecad->Execute(dev::VC_ZOOM_EXTENTS); });
    // Tags 1 and 2 zoom, 3 to 6 pan; ZoomPress, ClickTimer and Pan switch on these numbers. The
    // buttons use pressed and released instead of clicked, so that holding one repeats the step.
    const std::pair<QToolButton*, int32_t> held[] = {{TBtnZPlus, 1}, {TBtnZMinus, 2}, {TBtPUp, 3},
                                                     {TBtPDown, 4},  {TBtPLeft, 5},   {TBtPRight, 6}};
    for (auto [button, tag] : held) {
        connect(button, &QToolButton::pressed, this, [this, tag = tag] { ZoomPress(tag); });
        connect(button, &QToolButton::released, this, [this] { ZoomRelease(); });
    }
    // Filtering at the application lets the form see a key before the focused child does.
    qApp->installEventFilter(this);
    CAMMain = this;
}

// The control is a child widget, which Qt deletes only after this class's members are gone. Its
// handlers capture this, so they are taken off first; otherwise a late paint or progress call
// would use destroyed members.
TCAMMain::~TCAMMain() {
    qApp->removeEventFilter(this);
    Vecad->OnPaint = nullptr;
    Vecad->OnLoadSaveProgress = nullptr;
    Vecad->OnRegenProgress = nullptr;
    if (CAMMain == this) CAMMain = nullptr;
    if (PicModule == FPicModule.get()) PicModule = nullptr;
}

// Takes units and machine travel from the host. An empty callback is stored but changes nothing
// else. The pages must already exist, as the answers are passed straight on to them.
void TCAMMain::SetInfoProc(TInfoProc AInfoProc) {
    FInfoProc = std::move(AInfoProc);
    if (!FInfoProc) return;
    // The default goes in through the same variable that brings the answer out, so a host that
    // does not know the code leaves the default standing.
    auto ask = [this](int32_t code, double byDefault) {
        double value = byDefault;
        std::string text;
        FInfoProc(code, value, text);
        return value;
    };
    // The answer is a double and is rounded before the test: 1 or 0.9 means metric, 0 or 0.4 means
    // inch.
    SetMetric(std::lround(ask(0, FMetric ? 1 : 0)) != 0);
    FExtents.Width = ask(1, 0);
    FExtents.Depth = ask(2, 0);
    FExtents.Height = ask(3, 0);
    IWBillet->Travel = FExtents;
}

void TCAMMain::SetMetric(bool Value) {
    FMetric = Value;
    IWLayers->SetMetric(Value);
    IWBillet->SetMetric(Value);
    AddCutType->SetMetric(Value);
    SelectEnts->SetMetric(Value);
    PostProcessor->SetMetric(Value);
}

void TCAMMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gets a show event each time it reappears; the set-up below must run once.
    if (FShown) return;
    FShown = true;
    // Shown once the window is on screen, so that it is visible from then on.
    IWLayers->RGMetric->show();
    ToolBarZoom->show();
    // A zero timer fires only when control is back in the event loop, so the window can come up
    // before the loading starts.
    QTimer::singleShot(0, this, [this] { FormPaint(); });
}

// Loads the drawing, once. The pages need the control and their handlers from InitFrames before
// they get the file name. If the file is missing, Frames stays empty and Next has nowhere to go.
void TCAMMain::FormPaint() {
    if (!FirstPaint) return;
    FirstPaint = false;
    std::error_code ec;
    if (FImportFile.empty() || !std::filesystem::is_regular_file(FImportFile, ec)) return;
    InitFrames();
    IWLayers->SetFileName(FImportFile);
    PostProcessor->SetFileName(FImportFile);
    IWLayers->GetLayers();
    double l, b, r, t;
    if (Vecad->GetExtentRect(l, b, r, t)) {
        // A tenth of the longer side is left free all round: a drawing of 200 by 100 gets a border
        // of 20 on each side.
        const double border = std::max(r - l, t - b) * 0.1;
        Vecad->ViewRect(l - border, b - border, r + border, t + border);
    }
    // InitFrames sized the points before the file name was handed over; now they are sized again
    // from the loaded drawing.
    DoPointStyle();
}

// Gives every page the shared CAD control, connects the page events and resets the pages, then
// opens the first one. The handlers are set before the resets, so a page that reports its state
// while resetting is heard.
void TCAMMain::InitFrames() {
    DoPointStyle();
    BtnNext->setEnabled(false);
    IWLayers->SetVeCAD(Vecad);
    IWBillet->SetVeCAD(Vecad);
    AddCutType->SetVeCAD(Vecad);
    SelectEnts->SetVeCAD(Vecad);
    PostProcessor->SetVeCAD(Vecad);
    SelectEnts->SetPathGen(PathGen.get());
    PostProcessor->SetPathGen(PathGen.get());
    IWLayers->SetPathGen(PathGen.get());
    const auto ready = [this](void* sender) { FrameReady(sender); };
    IWLayers->OnReady = ready;
    IWBillet->OnReady = ready;
    AddCutType->OnReady = ready;
    PostProcessor->OnReady = ready;
    AddCutType->OnShowCutType = [this](void* sender, int32_t index) { ShowCutType(sender, index); };
    SelectEnts->OnChange = [this](void*) { CutChange(); };
    SelectEnts->OnCloseDown = [this](void*) { SelectClose(); };
    IWLayers->Reset();
    IWBillet->Reset();
    AddCutType->Reset();
    SelectEnts->ReadAvailableTools();
    // The position in this list is the page number that InitFrame, BtnBackClick and BackRule test.
    // SelectEnts is left out because it is opened by ShowCutType and not by Next.
    Frames = {IWLayers, IWBillet, AddCutType, PostProcessor};
    for (size_t i = 0; i < Frames.size(); ++i)
        Frames[i]->setProperty("Tag", static_cast<int>(i));
    // BtnNextClick adds one before it shows a page, so -1 leads to page 0.
    FCurrFrame = -1;
    BtnNextClick(); // shows the layers page
}

// A page passes itself when it is complete and null when something is still missing.
void TCAMMain::FrameReady(void* Sender) {
    BtnNext->setEnabled(Sender != nullptr);
}

// isHidden looks at the page's own state, so the current page counts as visible even while the
// form itself is not on screen. An index outside the list gives false.
bool TCAMMain::PageVisible(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(Frames.size()) &&
           !Frames[static_cast<size_t>(index)]->isHidden();
}

void TCAMMain::ShowPage(int32_t index) {
    for (size_t i = 0; i < Frames.size(); ++i)
        Frames[i]->setVisible(static_cast<int32_t>(i) == index);
}

// Goes one page forward, or finishes the wizard when the last page is already showing. Also called
// by InitFrames to show the first page.
void TCAMMain::BtnNextClick() {
    if (Frames.empty()) return; // no drawing was loaded: there is no page to go to
    const int32_t last = static_cast<int32_t>(Frames.size()) - 1;
    if (FCurrFrame < last) {
        ++FCurrFrame;
        ShowPage(FCurrFrame);
        if (FCurrFrame == last) {
            BtnNext->setText("OK");
        } else {
            setResult(0);
            BtnNext->setText("Next >");
        }
        // Must come before InitFrame: a page may report itself ready while it initialises, and
        // disabling the button afterwards would undo that.
        BtnNext->setEnabled(false);
        InitFrame(FCurrFrame);
        BackRule();
        return;
    }
    // The last page: "OK".
    if (Busy()) return;
    PostProcessor->Animate = false;
    // A program that is still up to date is not posted again. When posting fails, the form stays
    // open on this page.
    if (PostProcessor->PostDirty && !PostProcessor->PostProcess()) return; // the reason was shown
    CutRetract = PostProcessor->RetractHeight();
    FCNCFile = PostProcessor->GetFileName();
    accept();
}

// Hands the results of the earlier pages to the one just entered. Page 0 needs nothing. The layer
// numbers are fetched on entering page 2 and kept for page 3, so both work on the same layers.
void TCAMMain::InitFrame(int32_t tag) {
    switch (tag) {
    case 1:
        IWLayers->scalePoints(true);
        IWBillet->Initialise(IWLayers->GetResultLayerID());
        break;
    case 2:
        DoPointStyle();
        FResultLayerID = IWBillet->GetResultLayerID();
        FCenterLayerID = IWLayers->GetCenterLayerID();
        AddCutType->Initialise(FResultLayerID, FCenterLayerID);
        break;
    case 3:
        PostProcessor->Initialise(FResultLayerID, FCenterLayerID, IWBillet->GetOriginP(),
                                  IWBillet->GetBilletDim());
        // Set after Initialise, so that the remembered height is what the page ends up showing.
        PostProcessor->SetRetractHeight(CutRetract);
        break;
    default:
        break;
    }
}

void TCAMMain::BtnBackClick() {
    if (FCurrFrame < 1 || Busy()) return;
    PostProcessor->Animate = false;
    // Leaving the post page removes the simulated moves, which would otherwise remain in the
    // drawing behind the cut page.
    if (FCurrFrame == 3 && hSimulationLayer) ClearLayer(hSimulationLayer);
    setResult(0);
    BtnNext->setText("Next >");
    --FCurrFrame;
    ShowPage(FCurrFrame);
    // The number has already been lowered, so this is the page being returned to. It gets
    // BackTrack and not InitFrame, which is used only on the way forward.
    if (FCurrFrame == 0) IWLayers->BackTrack();
    if (FCurrFrame == 1) IWBillet->BackTrack();
    if (FCurrFrame == 2) AddCutType->BackTrack();
    BackRule();
}

// Page 0 has no way back. Page 1 has one only while the cut list is empty: with one cut made,
// pages 3 and 2 can still go back, but page 1 can't return to the layers.
void TCAMMain::BackRule() {
    BtnBack->setEnabled(FCurrFrame > 0 && !(FCurrFrame == 1 && CutTypeList.Count() >= 1));
}

// Sizes the point symbols to the work: by the billet once it has a width, before that by the
// drawing's extents.
void TCAMMain::DoPointStyle() {
    Vecad->PutPointMode(dev::VC_POINT_CIRCLE_CROSS);
    double maxDim = 0;
    const TBilletDim billet = IWBillet->GetBilletDim();
    if (billet.Width != 0) {
        maxDim = std::max(billet.Width, billet.Depth);
    } else {
        double l, b, r, t;
        if (Vecad->GetExtentRect(l, b, r, t)) maxDim = std::max(t - b, r - l);
    }
    // A longest side of 300 gives points of 10. At 15 the division gives exactly 0.5, the fixed
    // size used below that, so the size does not jump. Without billet and extents maxDim is 0 and
    // 0.5 applies too.
    Vecad->PutPointSize(maxDim >= 15 ? maxDim / 30 : 0.5);
    Vecad->Regen();
}

// Model length of one window unit. Subtracting the value for 0 removes any offset, and the
// absolute value removes the sign, so smaller results mean a closer view.
double TCAMMain::Scale() const {
    return std::fabs(Vecad->DistWinToModel(1) - Vecad->DistWinToModel(0));
}

// Moves the view one step, unless its edge is already half a drawing beyond the extents. For a
// drawing from X 0 to 100, panning left ends once the window's left edge is at -50 or less,
// panning right once the right edge is at 150 or more. The test precedes the step, so the last
// step may pass the limit. False means that the view did not move.
bool TCAMMain::Pan(int32_t tag) {
    double el, eb, er, et, wl, wb, wr, wt;
    if (!Vecad->GetExtentRect(el, eb, er, et)) return false;
    Vecad->GetWinRect(wl, wb, wr, wt);
    const double halfW = (er - el) / 2, halfH = (et - eb) / 2;
    switch (tag) {
    case 3:
        return wt < et + halfH && Vecad->Execute(dev::VC_PAN_UP);
    case 4:
        return wb > eb - halfH && Vecad->Execute(dev::VC_PAN_DOWN);
    case 5:
        return wl > el - halfW && Vecad->Execute(dev::VC_PAN_LEFT);
    case 6:
        return wr < er + halfW && Vecad->Execute(dev::VC_PAN_RIGHT);
    default:
        return false;
    }
}

// Does the first step at once, then starts the timer for the repeats. At a zoom limit it returns
// before starting the timer.
void TCAMMain::ZoomPress(int32_t tag) {
    if (tag == 1) {
        // Written as a negated test, so a scale that is not a number is refused as well.
        if (!(Scale() > MinZoomScale)) return;
        Vecad->Execute(dev::VC_ZOOM_IN);
    } else if (tag == 2) {
        if (!(Scale() < MaxZoomScale)) return;
        Vecad->Execute(dev::VC_ZOOM_OUT);
    } else {
        Pan(tag);
    }
    ClickTag = tag;
    Click.SetEnabled(true);
}

void TCAMMain::ZoomRelease() {
    Click.SetEnabled(false);
    // With no tag, a tick that still arrives does nothing.
    ClickTag = 0;
}

void TCAMMain::ClickTimer() {
    // The timer is stopped during the step and started again after it, so slow redraws cannot pile
    // up ticks. A zoom that has reached its limit does not restart it; a pan does, even when Pan
    // refused the step.
    Click.SetEnabled(false);
    if (ClickTag == 1) {
        if (Scale() > MinZoomScale) {
            Vecad->Execute(dev::VC_ZOOM_IN);
            Click.SetEnabled(true);
        }
    } else if (ClickTag == 2) {
        if (Scale() < MaxZoomScale) {
            Vecad->Execute(dev::VC_ZOOM_OUT);
            Click.SetEnabled(true);
        }
    } else if (ClickTag >= 3 && ClickTag <= 6) {
        Pan(ClickTag);
        Click.SetEnabled(true);
    }
}

// Half the side of the origin symbol in pixels, growing as the view zooms in but kept between
// 1/150 and 1/35 of the longer window side. For a 32 pixel picture in a 600 by 450 window the
// limits are 4 and 17: scale 0.1 gives 16, scale 1 gives 2 and is raised to 4, scale 0.01 gives
// 160 and is cut to 17.
int32_t TCAMMain::DatumHalfSize(int32_t pictureWidth, double scale, int32_t width, int32_t height) {
    const int32_t g = std::max(width, height);
    const double half = scale > 0 ? pictureWidth / (scale * 20) : 0;
    // The cap at 1e9 keeps a huge value within int32_t before the clamp; a result that is not
    // finite takes the upper limit.
    const int32_t rounded =
        std::isfinite(half) ? static_cast<int32_t>(std::lround(std::min(half, 1e9))) : g / 35;
    return std::clamp(rounded, g / 150, g / 35);
}

void TCAMMain::VecadPaint(QPainter& p, int32_t mode, int32_t width, int32_t height, double scale) {
    // The constructor connects this handler before it creates the pages, hence the pointer test.
    // IWLayers is created before IWBillet, so it exists whenever this passes.
    if (IWBillet && mode == 0) {
        int32_t ox, oy, fx, fy;
        const TDPoint o = IWBillet->GetOriginP();
        const TBilletDim billet = IWBillet->GetBilletDim();
        Vecad->CoordModelToWin(o.X, o.Y, ox, oy);
        Vecad->CoordModelToWin(o.X + billet.Width, o.Y + billet.Depth, fx, fy);
        p.setPen(QPen(Qt::red, 1, Qt::DashLine));
        p.drawLine(0, oy, width, oy);
        p.drawLine(ox, 0, ox, height);
        // Only the two sides away from the origin are drawn, since the dashed lines through the
        // origin already run along the other two.
        if (IWLayers->isHidden()) {
            p.setPen(QPen(Qt::red, 1, Qt::DashDotLine));
            p.drawLine(ox, fy, fx, fy);
            p.drawLine(fx, oy, fx, fy);
        }
        if (!IWBillet->isHidden()) {
            p.setPen(QPen(Qt::blue, 1));
            p.setBrush(Qt::NoBrush);
            // A 10 pixel square on the billet corner opposite the origin, shown only on the billet
            // page.
            p.drawRect(fx - 5, fy - 5, 10, 10);
        }
        const int32_t half = DatumHalfSize(DatumImage.width(), scale, width, height);
        p.drawImage(QRect(ox - half, oy - half, 2 * half, 2 * half), DatumImage);
    }
    // Without pages the last index is -1, which FCurrFrame can hold as well, so the list must also
    // be tested for being empty.
    if (FCurrFrame == static_cast<int32_t>(Frames.size()) - 1 && !Frames.empty() && scale > 0) {
        int32_t tx, ty;
        Vecad->CoordModelToWin(CurrentToolPos[0], CurrentToolPos[1], tx, ty);
        // The scale is model length per pixel: a radius of 5 at scale 0.25 is drawn 20 pixels wide
        // to each side.
        const double r = CurrentToolRadius / scale;
        const int32_t half = std::isfinite(r) ? static_cast<int32_t>(std::lround(std::min(r, 1e6))) : 0;
        p.drawImage(QRect(tx - half, ty - half, 2 * half, 2 * half), ToolImage);
    }
}

void TCAMMain::StartSimulation() {
    if (!PostProcessor->Animate) return;
    const int32_t speed = PostProcessor->AnimationSpeedPosition();
    // The number of moves between two redraws. Up to 5 the slider position counts as it is, above
    // that three times: 5 gives 5, 6 gives 18.
    AnimationCount = speed <= 5 ? speed : 3 * speed;
    dev::TVecad& cad = Vecad->Document();
    // The layer is created at the first simulation and reused later, so it has to be emptied of
    // the previous run's moves.
    if (!hSimulationLayer) hSimulationLayer = cad.AddLayer("Simulation", ToolpathColor);
    ClearLayer(hSimulationLayer);
    HideCutLayers();
    // OutputMoveEvent adds its lines, arcs and points without naming a layer, so they land on the
    // current one.
    cad.SetCurLayer(hSimulationLayer);
}

// Follows the tool through each generated move, whether or not it is animated, warns about moves
// that leave the billet and draws them during a simulation.
void TCAMMain::OutputMoveEvent(void*, TMachiningItem* Item) {
    if (!Item) return;
    CurrentToolRadius = Item->ToolRadius;
    // Positions holds values only for the axes set in Axes, in axis order. With X and Z set, the
    // first value goes to X and the second to Z, while Y keeps its last position.
    size_t k = 0;
    for (size_t axis = 0; axis < 3; ++axis)
        if (Item->Axes.test(axis) && k < Item->Positions.size())
            CurrentToolPos[axis] = static_cast<float>(Item->Positions[k++]);
    const TDPoint o = IWBillet->GetOriginP();
    const TBilletDim billet = IWBillet->GetBilletDim();
    const double ox = o.X, oy = o.Y;
    const double w = billet.Width, d = billet.Depth, h = billet.Height, r = CurrentToolRadius;
    const double x = CurrentToolPos[0], y = CurrentToolPos[1], z = CurrentToolPos[2];
    const bool animate = PostProcessor->Animate;
    dev::TVecad& cad = Vecad->Document();
    std::bitset<3> outside;
    const bool zOut = h < z;
    int32_t added = 0;
    switch (Item->MachiningType) {
    case mtRapid:
    case mtFeed:
        // The whole width of the tool must stay inside. With the origin at 10, a width of 100 and
        // a radius of 3, X may run from 13 to 107; exactly touching the edge still counts as
        // inside.
        outside[0] = x - ox + r > w || x - ox - r < 0;
        outside[1] = y - oy + r > d || y - oy - r < 0;
        outside[2] = zOut;
        if (animate) {
            added = cad.AddLine(LastToolPos[0], LastToolPos[1], x, y);
            cad.EntityPutColor(added, Item->MachiningType == mtRapid ? RapidColor : ToolpathColor);
        }
        break;
    case mtZDepth:
        outside[2] = zOut;
        break;
    case mtArc: {
        outside[2] = zOut;
        const double cx = Item->Centre.size() > 0 ? static_cast<double>(Item->Centre[0]) : 0;
        const double cy = Item->Centre.size() > 1 ? static_cast<double>(Item->Centre[1]) : 0;
        const bool ccw = Item->Normal.size() > 2 && Item->Normal[2] == 1.0L;
        double minX, minY, maxX, maxY;
        // The end points are not enough for an arc: a half circle from (10, 0) to (-10, 0) around
        // the origin also reaches Y 10 or -10, depending on its direction.
        ArcExtents(LastToolPos[0], LastToolPos[1], x, y, cx, cy, !ccw, minX, minY, maxX, maxY);
        outside[0] = maxX - ox + r > w || minX - ox - r < 0;
        outside[1] = maxY - oy + r > d || minY - oy - r < 0;
        if (animate) {
            const double a0 = Deg(std::atan2(LastToolPos[1] - cy, LastToolPos[0] - cx));
            const double a1 = Deg(std::atan2(y - cy, x - cx));
            const double radius = std::hypot(x - cx, y - cy);
            // The angles are swapped for a clockwise move, as the same curve runs
            // counter-clockwise from its end to its start.
            added = ccw ? cad.AddArc(cx, cy, radius, a0, a1) : cad.AddArc(cx, cy, radius, a1, a0);
            cad.EntityPutColor(added, ToolpathColor);
        }
        break;
    }
    case mtDrill:
        outside[2] = zOut;
        if (animate) added = cad.AddPoint(x, y);
        break;
    }
    LastMoveOutside = outside;
    if (outside.any()) {
        // added is still 0 when the move was not drawn, and then there is nothing to recolour. The
        // warnings below appear either way.
        if (added) cad.EntityPutColor(added, RapidColor);
        for (int axis = 0; axis < 3; ++axis)
            if (outside[static_cast<size_t>(axis)]) PostProcessor->ShowWarning(axis);
    }
    // Only now, because the lines and arcs above start from the previous position.
    LastToolPos = CurrentToolPos;
    if (animate && --AnimationCount <= 0) {
        Vecad->repaint();
        Vecad->Regen();
        vcl::ProcessMessages();
        // Read again at each redraw, so moving the slider during a run takes effect.
        const int32_t speed = PostProcessor->AnimationSpeedPosition();
        AnimationCount = speed <= 5 ? speed : 3 * speed;
    }
}

// Called after a simulation as well as after an output. Only the output button, known by its
// object name, can go on to close the form.
void TCAMMain::PostComplete(QObject* Sender) {
    BtnNext->setEnabled(true);
    Vecad->repaint();
    Vecad->Regen();
    vcl::ProcessMessages();
    if (!Sender || Sender->objectName() != "PostOutputButt") return;
    FCNCFile = PostProcessor->GetFileName();
    // With a warning on show the form stays open so that the user can read it. The program name is
    // already stored by then, but the retract height is neither taken over nor saved.
    if (PostProcessor->WarningVisible()) return;
    CutRetract = PostProcessor->RetractHeight();
    postproc::WriteMainIniFloat("GERBER", "CUTRETRACT", CutRetract);
    accept();
}

// Puts the entity page in place of the current one. Next, Back and Cancel are hidden meanwhile, so
// the wizard cannot change pages underneath it; SelectClose brings both back.
void TCAMMain::ShowCutType(void*, int32_t Index) {
    if (FCurrFrame >= 0) Frames[static_cast<size_t>(FCurrFrame)]->hide();
    for (QPushButton* b : PanelBtns->findChildren<QPushButton*>())
        b->hide();
    SelectEnts->show();
    SelectEnts->Initialise(Index, AddCutType->InputLayerID(), AddCutType->CenterLayerID());
}

void TCAMMain::SelectClose() {
    SelectEnts->hide();
    for (QPushButton* b : PanelBtns->findChildren<QPushButton*>())
        b->show();
    if (FCurrFrame >= 0) Frames[static_cast<size_t>(FCurrFrame)]->show();
}

void TCAMMain::CutChange() {
    // UpdateList needs the adding state, so it is cleared only afterwards. The number of cuts may
    // have changed, which can alter whether Back is allowed.
    AddCutType->UpdateList(SelectEnts->Adding());
    SelectEnts->ClearAdding();
    BackRule();
}

bool TCAMMain::Busy() const {
    return PostProcessor->Busy() || SelectEnts->Generating();
}

void TCAMMain::reject() {
    if (Busy()) return; // a post or generation runs inside; Escape stops it first
    QDialog::reject();
}

void TCAMMain::closeEvent(QCloseEvent* event) {
    // Running work still calls back into this form, so the window's close button is ignored until
    // it ends.
    if (Busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TCAMMain::HideCutLayers() {
    dev::TVecad& cad = Vecad->Document();
    // A cut whose FLayer is 0 has no layer to hide.
    for (int32_t i = 0; i < CutTypeList.Count(); ++i)
        if (const int32_t layer = CutTypeList.GetItem(i)->FLayer) cad.LayerPutVisible(layer, false);
}

void TCAMMain::ClearLayer(int32_t hLayer) {
    if (!hLayer) return;
    dev::TVecad& cad = Vecad->Document();
    // Asks for the first entity afresh each time instead of stepping on from one just erased. The
    // loop ends when the layer returns 0.
    for (int32_t h = cad.LayerGetFirstEntity(hLayer); h; h = cad.LayerGetFirstEntity(hLayer))
        cad.EntityErase(h);
    cad.Purge(dev::VC_PURGE_ERASED);
    Vecad->Regen();
}

void TCAMMain::LoadProgress(int32_t mode, int32_t step, int32_t percent) {
    // Step 0 starts, step 1 carries a percentage and step 2 ends the work, which hides the panel
    // again.
    StatusPanel->setVisible(step != 2);
    Progress->show();
    ProgressLabel->setText(mode == 0 ? "  Loading:  " : "  Saving:  ");
    Progress->setValue(step == 0 ? 0 : step == 1 ? std::clamp(percent, 0, 100) : 100);
    vcl::ProcessMessages();
}

void TCAMMain::RegenProgress(int32_t step, int32_t percent) {
    // Regenerations happen on every page, for example at each simulated redraw; only the layers
    // page shows their progress.
    if (FCurrFrame != 0) return;
    StatusPanel->setVisible(step != 2);
    ProgressLabel->setText("  Generating Drawing:  ");
    if (step == 0) Progress->setValue(0);
    if (step == 1) Progress->setValue(std::clamp(percent, 0, 100));
}

bool TCAMMain::eventFilter(QObject* watched, QEvent* event) {
    // The form sees keys first, wherever the focus is inside it.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter receives the keys of the whole program. isAncestorOf is true only within the
        // same window, so a dialog opened on top keeps its own Escape and F1.
        if (widget && (widget == this || isAncestorOf(widget))) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                PathGen->SetStop(true);
                if (!SelectEnts->isHidden()) SelectEnts->Cancel();
                // Returning true swallows the key, so QDialog does not treat Escape as a request
                // to close.
                return true; // Escape stops work; Cancel closes the form
            }
            if (key == Qt::Key_F1) {
                vcl::Application.HelpContext(HelpContext);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the wizard modally. FileName is replaced by a drawing picked in the open dialog even if the
// wizard is then cancelled, so a caller must not rely on the old name after false.
bool ImportDXF(std::string& FileName, TInfoProc AInfoProc, QWidget* Form) {
    (void)Form;
    if (!AInfoProc) return false;
    auto form = std::make_unique<TCAMMain>(QApplication::activeWindow());
    form->SetInfoProc(AInfoProc);
    // The form has its own copy; this global one is what the cuts ask for tool radius, step-down,
    // feed and speed.
    InfoProc = AInfoProc;
    // Drops the host's callback on every way out, including an exception, so that it is not called
    // after the wizard has ended.
    struct TClear {
        ~TClear() { InfoProc = nullptr; }
    } clear;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(FileName, ec)) {
        TOpenImportDialog dialog;
        // The dialog opens in the folder of the missing file and proposes its name without the
        // extension.
        dialog.InitialDir = fs::path(FileName).parent_path().string();
        dialog.FileName = fs::path(FileName).stem().string();
        if (dialog.Execute()) FileName = dialog.FileName;
    }
    // Checked again because the dialog may have been cancelled, which leaves the missing name in
    // place.
    if (!fs::is_regular_file(FileName, ec)) return false;
    form->SetImportFile(FileName);
    if (form->exec() != QDialog::Accepted) return false;
    FileName = form->CNCFile();
    return true;
}
