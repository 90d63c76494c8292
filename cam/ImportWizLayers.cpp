/*
 * Turns an opened drawing into lines, straight-segment polylines and collected centre points, then
 * copies the ticked layers into one result layer. GetLayers works on the drawing that SetFileName
 * opened: it sends the entities of each layer through DoEntity, which keeps, explodes, rebuilds or
 * drops them, and fills FLayers and the list box row for row. GetResultLayerID later copies and
 * scales what is ticked, and BackTrack shows the source layers again. Prepared entities carry a
 * 1-based index into FUserData as their user data. Layers are addressed by handle, except that an
 * entity is assigned to a layer by the layer's ID.
 */
#include "cam/ImportWizLayers.h"

#include "cam/PathGenerator.h"
#include "cam/VeCadUtils.h"
#include "platform/app/Dialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

// Kinds and arc sub-types count from 1, so slot 0 is a filler and the numbers index the tables
// directly. Anything outside the range has to be clamped or tested before the lookup.
const char* const EntTypeStr[8] = {"", "Point", "Line", "Polyline", "Arc", "Text", "Insert Block", "Shape"};
const char* const ArcTypeStr[4] = {"", "Circle", "Arc", "Ellipse"};

// A borrowed pointer: the page's constructor sets it and its destructor clears it, so a reader
// must expect nullptr while no page exists.
TUserDataList* UserDataList = nullptr;

namespace {

const char* const CenterLayerName = "LayersCenterLayer";
const char* const WorkLayerName = "LayersWorkLayer";
const char* const ResultLayerName = "LayersResultLayer";
constexpr int32_t PreparedLayerColor = 248;

// The tolerance is absolute, in drawing units and per coordinate. It is meant to recognise a
// repeated vertex, not to join ends that merely lie close together.
bool SamePoint(double x1, double y1, double x2, double y2) {
    return std::fabs(x1 - x2) < 1e-9 && std::fabs(y1 - y2) < 1e-9;
}

} // namespace

// ---- TUserDataList

int32_t TUserDataList::Add(const std::string& name, int32_t hEntity) {
    // Each entry is allocated on its own, so a pointer obtained from Get survives later additions;
    // Clear is what ends its life. The count after the push is the new entry's 1-based index: the
    // third entry returns 3.
    FItems.push_back(std::make_unique<TUserData>(TUserData{this, name, hEntity}));
    return Count();
}

TUserData* TUserDataList::Get(int32_t index) {
    return index >= 1 && index <= Count() ? FItems[static_cast<size_t>(index - 1)].get() : nullptr;
}

// ---- TIWLayers

TIWLayers::TIWLayers(QWidget* parent) : QFrame(parent), FUserData(std::make_unique<TUserDataList>()) {
    UserDataList = FUserData.get();
    auto* layout = new QVBoxLayout(this);
    Image1 = new QLabel(tr("Layers"), this);
    Image1->setObjectName("Image1");
    QFont big = Image1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    Image1->setFont(big);
    LabelInfo = new QLabel("Deselect any layers you wish to remove form the imported drawing.", this);
    LabelInfo->setObjectName("LabelInfo");
    LabelInfo->setWordWrap(true);
    LayerList = new QListWidget(this);
    LayerList->setObjectName("LayerList");
    RGMetric = new QGroupBox("Import File Units", this);
    RGMetric->setObjectName("RGMetric");
    auto* units = new QVBoxLayout(RGMetric);
    RBMetric = new QRadioButton("Metric", RGMetric);
    RBInch = new QRadioButton("Inch", RGMetric);
    RBMetric->setChecked(true);
    units->addWidget(RBMetric);
    units->addWidget(RBInch);
    RGMetric->hide(); // the form shows it once it is on screen
    layout->addWidget(Image1);
    layout->addWidget(LabelInfo);
    layout->addWidget(LayerList, 1);
    layout->addWidget(RGMetric);
    connect(LayerList, &QListWidget::itemChanged, this, &TIWLayers::ItemChanged);
}

TIWLayers::~TIWLayers() {
    // Another page created later may have put its own list here; comparing first keeps this
    // destructor from taking that list away.
    if (UserDataList == FUserData.get()) UserDataList = nullptr;
}

bool TIWLayers::InchChosen() const {
    return RBInch->isChecked();
}

void TIWLayers::Ready(bool ready) {
    // Readiness travels in the sender: this page when it can be left, nullptr when it cannot.
    if (OnReady) OnReady(ready ? this : nullptr);
}

// Forgetting the file name matters as much as emptying the lists: SetFileName skips a name it
// already holds, so without this the same file could not be opened afresh. The drawing itself is
// not touched.
void TIWLayers::Reset() {
    FFileName.clear();
    hResultLayer = hCenterLayer = 0;
    FUserData->Clear();
    FLayers.clear();
    FFilling = true;
    LayerList->clear();
    FFilling = false;
}

// A failed open keeps the former FFileName and returns before Ready, so the page does not announce
// itself. Opening does not build the layer list; that is left to GetLayers.
void TIWLayers::SetFileName(const std::string& Value) {
    if (FVeCAD && !Value.empty() && Value != FFileName) {
        if (FVeCAD->FileOpen(Value)) {
            FFileName = Value;
        } else {
            vcl::MessageDlg("The drawing \"" + std::filesystem::path(Value).filename().string() +
                                "\" cannot be opened: " + FVeCAD->GetLastError() + ".",
                            vcl::mtError, {vcl::mbOK});
            return;
        }
    }
    if (!FLayers.empty()) Ready(true);
}

void TIWLayers::DoCaption(int32_t hEnt, const std::string& name) {
    Doc().EntityPutUserData(hEnt, FUserData->Add(name, hEnt));
}

// With hSource 0 the point is recorded as its own source. Otherwise the stored handle only tells
// where the centre came from, since the callers erase that entity soon afterwards. Returns 0 when
// no point could be added.
int32_t TIWLayers::AddCenter(double x, double y, const std::string& name, int32_t hSource) {
    dev::TVecad& cad = Doc();
    const int32_t h = cad.AddPoint(x, y);
    if (!h) return 0;
    cad.EntityPutLayerID(h, cad.LayerGetID(hCenterLayer));
    cad.EntityPutUserData(h, FUserData->Add(name, hSource ? hSource : h));
    return h;
}

void TIWLayers::GetLayers() {
    FFilling = true;
    LayerList->clear();
    FFilling = false;
    FLayers.clear();
    if (!FVeCAD) return;
    dev::TVecad& cad = Doc();
    ExplodeAllBlocks(cad);
    ExplodeSplines(cad);
    // Numbering starts again at 1 here, before any entity is captioned, so indexes handed out by
    // an earlier run no longer mean anything.
    FUserData->Clear();
    FLeftOut.clear();
    cad.AddLinetype("DOTTY", "0.1, -0.65");
    hCenterLayer = cad.GetLayerByName(CenterLayerName);
    if (!hCenterLayer) {
        hCenterLayer = cad.AddLayer(CenterLayerName, PreparedLayerColor);
        cad.LayerPutVisible(hCenterLayer, false);
    }
    const int32_t hWork = cad.AddLayer(WorkLayerName);
    // The handles are gathered before any preparation starts. The page's own layers are held back,
    // or prepared output would be prepared again; the result layer is also matched by name because
    // Reset sets its handle to 0.
    std::vector<int32_t> layers;
    for (int32_t h = cad.GetFirstLayer(); h; h = cad.GetNextLayer(h))
        if (h != hWork && h != hCenterLayer && h != hResultLayer && cad.LayerGetName(h) != ResultLayerName)
            layers.push_back(h);
    for (int32_t hLayer : layers) {
        // Duplicates go before the entity list is taken and before anything is exploded, so two
        // equal circles do not each leave a chord polyline and a centre.
        if (FPathGen) FPathGen->RemoveDuplicates(hLayer);
        TExplodes exploded;
        for (int32_t hEnt : LayerEntities(cad, hLayer))
            DoEntity(hEnt, hLayer, exploded, hWork);
        // Inserts bring entities that need the same preparation; one further pass.
        const size_t passes = exploded.size();
        for (size_t i = 0; i < passes; ++i) {
            if (!exploded[i].ReExplode) continue;
            const TExplode record = exploded[i];
            for (int32_t id = record.StartID; id < record.StartID + record.Count; ++id) {
                const int32_t h = cad.GetEntityByID(id);
                if (h && !cad.EntityIsErased(h)) DoEntity(h, hLayer, exploded, hWork);
            }
        }
        // User data 1 marks a layer as ticked, the same flag LayerListClickCheck writes. Purging
        // comes before the listing, so the layer is judged by what preparation left on it.
        cad.LayerPutUserData(hLayer, 1);
        cad.Purge(dev::VC_PURGE_ERASED);
        AddAmendLayerList(hLayer);
    }
    // Rebuilt polylines go back to the layer they came from.
    for (int32_t h : LayerEntities(cad, hWork)) {
        if (cad.EntityGetType(h) != dev::VC_ENT_POLYLINE) continue;
        // On the work layer the user data is the handle of the source layer, put there by
        // ExplodeReassemblePoly, and not an index into FUserData. The copy gets a proper index.
        const int32_t target = cad.EntityGetUserData(h);
        const int32_t copy = cad.EntityCopy(h);
        if (copy && cad.LayerGetID(target)) {
            cad.EntityPutLayerID(copy, cad.LayerGetID(target));
            cad.EntityPutUserData(copy, FUserData->Add(EntTypeStr[dev::VC_ENT_POLYLINE], h));
        }
        cad.EntityErase(h);
        // A layer that held nothing but bulged polylines was empty when its turn came in the loop
        // above, so it enters the list here. For a layer already listed the call does nothing.
        AddAmendLayerList(target);
    }
    cad.DeleteLayer(hWork);
    cad.Purge(dev::VC_PURGE_ERASED);
    cad.Regen();
    if (!FLayers.empty()) Ready(true);
    update();
    // Nothing goes missing without a word.
    if (!FLeftOut.empty() || (FLayers.empty() && !FFileName.empty())) {
        std::string names;
        for (const auto& [name, count] : FLeftOut)
            names +=
                (names.empty() ? "" : ", ") + name + (count > 1 ? " (" + std::to_string(count) + ")" : "");
        std::string text = FLayers.empty() ? "The drawing holds nothing that can be cut." : "";
        if (!names.empty())
            text += std::string(text.empty() ? "" : " ") +
                    "These entities cannot be turned into lines and were left out: " + names + ".";
        vcl::MessageDlg(text, vcl::mtWarning, {vcl::mbOK});
    }
}

// Must be called before the entity is erased, as the name is read from it. Equal names share one
// entry with a count, so three equal texts appear once in the message, followed by (3).
void TIWLayers::LeaveOut(int32_t hEnt, int32_t kind) {
    dev::TVecad& cad = Doc();
    const std::string text = cad.TextGetText(hEnt);
    std::string name;
    if (kind == dev::VC_ENT_TEXT) {
        if (text.find_first_not_of(" \n") == std::string::npos) return; // blank text loses nothing
        name = "Text \"" + text.substr(0, 40) + "\"";
    } else if (kind == dev::VC_ENT_SHAPE) {
        name = "Shape \"" + text + "\"";
    } else if (kind >= 1 && kind <= 7) {
        name = EntTypeStr[kind];
    } else {
        name = text.empty() ? "an entity of kind " + std::to_string(kind) : text;
    }
    for (auto& [seen, count] : FLeftOut)
        if (seen == name) {
            ++count;
            return;
        }
    FLeftOut.emplace_back(name, 1);
}

// Adds to FLayers and to the list box together, which keeps row n of one matching entry n of the
// other. Layers already listed or without entities are skipped. FFilling stops the item's own
// change signals from being taken for a user's click.
void TIWLayers::AddAmendLayerList(int32_t hLayer) {
    if (!hLayer) return;
    for (const TLayerObj& l : FLayers)
        if (l.hLayer == hLayer) return;
    if (!Doc().LayerGetFirstEntity(hLayer)) return;
    FLayers.push_back({hLayer, Doc().LayerGetName(hLayer), true});
    FFilling = true;
    auto* item = new QListWidgetItem(QString::fromStdString(FLayers.back().Name), LayerList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    FFilling = false;
}

// Reduces one entity by kind. Points become centre points, lines stay, polylines are straightened
// or rebuilt, and arcs, texts, shapes and inserts are exploded. Unknown kinds are noted for the
// warning and erased. The caller's handle may therefore be erased on return.
void TIWLayers::DoEntity(int32_t hEnt, int32_t hLayer, TExplodes& Exploded, int32_t hWork) {
    dev::TVecad& cad = Doc();
    const int32_t kind = cad.EntityGetType(hEnt);
    switch (kind) {
    case dev::VC_ENT_POINT:
        AddCenter(cad.PointGetX(hEnt), cad.PointGetY(hEnt), EntTypeStr[dev::VC_ENT_POINT], 0);
        cad.EntityErase(hEnt);
        break;
    case dev::VC_ENT_LINE:
        // A line that came out of an insert already carries the insert's entry and keeps it.
        if (!FUserData->Get(cad.EntityGetUserData(hEnt))) DoCaption(hEnt, EntTypeStr[dev::VC_ENT_LINE]);
        break;
    case dev::VC_ENT_POLYLINE: {
        CloseByVertex(cad, hEnt);
        bool bulged = false;
        for (int32_t i = 0; i < cad.PlineGetNumVers(hEnt); ++i)
            bulged = bulged || cad.PlineGetBulge(hEnt, i) != 0;
        // A fitted polyline simply loses its fit and is not rebuilt, even if it has bulges. A
        // bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle and 0 a
        // straight segment.
        if (cad.PlineGetFit(hEnt) != dev::VC_PLINE_LINEAR) {
            cad.PlinePutFit(hEnt, dev::VC_PLINE_LINEAR);
            DoCaption(hEnt, EntTypeStr[dev::VC_ENT_POLYLINE]);
        } else if (bulged) {
            ExplodeReassemblePoly(hEnt, hLayer, hWork);
        } else {
            DoCaption(hEnt, EntTypeStr[dev::VC_ENT_POLYLINE]);
        }
        if (!cad.EntityIsErased(hEnt)) OptimisePolyLine(cad, hEnt, 1);
        break;
    }
    case dev::VC_ENT_ARC: {
        const int32_t sub = cad.ArcGetType(hEnt);
        // Circles and ellipses give a centre point, plain arcs do not. The centre has to be read
        // before DoExplode erases the entity.
        if (sub != dev::VC_ARC_ARC && sub >= 1 && sub <= 3)
            AddCenter(cad.ArcGetCenterX(hEnt), cad.ArcGetCenterY(hEnt),
                      std::string(ArcTypeStr[sub]) + " Center", hEnt);
        DoExplode(hEnt, kind, Exploded);
        break;
    }
    case dev::VC_ENT_TEXT:
    case dev::VC_ENT_SHAPE:
    case dev::VC_ENT_ELLARC:
        DoExplode(hEnt, kind, Exploded);
        break;
    case dev::VC_ENT_INSERT:
        DoExplode(hEnt, kind, Exploded);
        // DoExplode pushes exactly one record per call, so the last one belongs to this insert.
        Exploded.back().ReExplode = true;
        break;
    default:
        LeaveOut(hEnt, kind);
        cad.EntityErase(hEnt);
    }
}

void TIWLayers::DoExplode(int32_t hEnt, int32_t kind, TExplodes& Exploded) {
    dev::TVecad& cad = Doc();
    const bool arcLike = kind == dev::VC_ENT_ARC || kind == dev::VC_ENT_ELLARC;
    const int32_t sub = arcLike ? std::clamp(cad.ArcGetType(hEnt), 1, 3) : 0;
    int32_t tag = cad.EntityGetUserData(hEnt);
    // An existing entry wins over a new one: a circle from an exploded insert passes "Insert
    // Block" on to its chords instead of "Circle".
    if (!FUserData->Get(tag))
        tag = FUserData->Add(arcLike ? ArcTypeStr[sub] : EntTypeStr[std::clamp(kind, 1, 7)], hEnt);
    TExplode record;
    EntityExplode(cad, hEnt, record.Count, record.StartID);
    // Text or a shape that explodes into nothing would vanish silently, so it is reported while it
    // can still be read.
    if (record.Count == 0 && (kind == dev::VC_ENT_TEXT || kind == dev::VC_ENT_SHAPE)) LeaveOut(hEnt, kind);
    Exploded.push_back(record);
    for (int32_t id = record.StartID; id < record.StartID + record.Count; ++id) {
        const int32_t h = cad.GetEntityByID(id);
        if (!h) continue;
        // The chords of a plain arc must stay an open path. Closing is switched off and a last
        // vertex equal to the first is dropped, provided at least two vertices remain.
        if (arcLike && sub == dev::VC_ARC_ARC && cad.EntityGetType(h) == dev::VC_ENT_POLYLINE) {
            cad.PlinePutClosed(h, false);
            const int32_t n = cad.PlineGetNumVers(h);
            if (n > 2 && SamePoint(cad.PlineGetX(h, 0), cad.PlineGetY(h, 0), cad.PlineGetX(h, n - 1),
                                   cad.PlineGetY(h, n - 1)))
                cad.PlineDeleteVer(h, n - 1);
        }
        cad.EntityPutUserData(h, tag);
    }
    cad.EntityErase(hEnt);
}

// Replaces a polyline with bulges by one made of straight chords. It is exploded into lines and
// arcs, their points are strung together in order, and the new polyline waits on the work layer
// until GetLayers moves it back.
void TIWLayers::ExplodeReassemblePoly(int32_t hEnt, int32_t hLayer, int32_t hWork) {
    dev::TVecad& cad = Doc();
    int32_t count = 0, first = 0;
    cad.EntityExplode(hEnt, count, first);
    std::vector<dev::TVecad::TVertex> points;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t piece = cad.GetEntityByID(first + i);
        if (!piece) continue;
        if (cad.EntityGetType(piece) == dev::VC_ENT_LINE) {
            // Neighbouring pieces share a point, so only the first piece gives its start: lines
            // (0,0)-(10,0) and (10,0)-(10,5) add three points, not four.
            if (i == 0) points.push_back({cad.LineGetX1(piece), cad.LineGetY1(piece), 0, 0});
            points.push_back({cad.LineGetX2(piece), cad.LineGetY2(piece), 0, 0});
        } else if (cad.EntityGetType(piece) == dev::VC_ENT_ARC) {
            AddCenter(cad.ArcGetCenterX(piece), cad.ArcGetCenterY(piece),
                      std::string(ArcTypeStr[dev::VC_ARC_ARC]) + " Center", hEnt);
            // CreateArcPoly gives an entity ID, which has to be turned into a handle before its
            // vertices can be read. This helper polyline is erased once they are copied.
            const int32_t poly = cad.GetEntityByID(CreateArcPoly(cad, piece));
            std::vector<dev::TVecad::TVertex> arc;
            for (int32_t k = 0; poly && k < cad.PlineGetNumVers(poly); ++k)
                arc.push_back({cad.PlineGetX(poly, k), cad.PlineGetY(poly, k), 0, 0});
            // Exploded arcs run counter-clockwise: a clockwise segment comes out from its far end.
            if (!arc.empty() && !points.empty() &&
                std::hypot(arc.back().x - points.back().x, arc.back().y - points.back().y) <
                    std::hypot(arc.front().x - points.back().x, arc.front().y - points.back().y))
                std::reverse(arc.begin(), arc.end());
            // The arc's first point is the end of the piece before it and would otherwise be
            // stored twice.
            if (!points.empty() && !arc.empty()) arc.erase(arc.begin());
            points.insert(points.end(), arc.begin(), arc.end());
            if (poly) cad.EntityErase(poly);
        }
        cad.EntityErase(piece);
    }
    cad.EntityErase(hEnt);
    if (points.size() < 2) return;
    cad.ClearVertices();
    for (const auto& p : points)
        cad.AddVertex(p.x, p.y);
    const int32_t rebuilt = cad.AddPolyline(dev::VC_PLINE_LINEAR, false);
    cad.ClearVertices();
    if (!rebuilt) return;
    cad.EntityPutLayerID(rebuilt, cad.LayerGetID(hWork));
    cad.EntityPutUserData(rebuilt, hLayer);
}

void TIWLayers::ItemChanged(QListWidgetItem* item) {
    if (FFilling) return;
    LayerListClickCheck(LayerList->row(item), item->checkState() == Qt::Checked);
}

// The box is set only if it differs, since the call may come from the box itself or from code. The
// layer's visibility and flag follow the tick, and the page stays ready as long as one layer is
// ticked.
void TIWLayers::LayerListClickCheck(int32_t Index, bool Ticked) {
    if (Index < 0 || Index >= static_cast<int32_t>(FLayers.size()) || !FVeCAD) return;
    TLayerObj& entry = FLayers[static_cast<size_t>(Index)];
    entry.Selected = Ticked;
    if (QListWidgetItem* item = LayerList->item(Index);
        item && (item->checkState() == Qt::Checked) != Ticked) {
        FFilling = true;
        item->setCheckState(Ticked ? Qt::Checked : Qt::Unchecked);
        FFilling = false;
    }
    Doc().LayerPutVisible(entry.hLayer, Ticked);
    Doc().LayerPutUserData(entry.hLayer, Ticked ? 1 : 0);
    Doc().Regen();
    Ready(std::any_of(FLayers.begin(), FLayers.end(), [](const TLayerObj& l) { return l.Selected; }));
}

// Scales the centre points about the lower left corner of the extents, for inch files only. With
// the corner at x = 10, a point at x = 12 moves to 10 + 2 * 25.4 = 60.8.
void TIWLayers::scalePoints(bool upscale) {
    if (!FVeCAD || !InchChosen() || !hCenterLayer) return;
    double l, b, r, t;
    if (!Doc().GetExtents(l, b, r, t)) return;
    const double scale = upscale ? InchScale : 1 / InchScale;
    for (int32_t h : LayerEntities(Doc(), hCenterLayer))
        Doc().EntityScale(h, l, b, scale);
}

int32_t TIWLayers::GetResultLayerID() {
    if (!FVeCAD) return 0;
    dev::TVecad& cad = Doc();
    // A result layer from an earlier pass is removed first, or its entities would stay beside the
    // new copies and count in the extents read below.
    if (const int32_t old = cad.GetLayerByName(ResultLayerName)) {
        cad.DeleteLayer(old);
        cad.Purge(dev::VC_PURGE_ERASED);
        cad.Regen();
    }
    hResultLayer = cad.AddLayer(ResultLayerName, PreparedLayerColor);
    const int32_t resultId = cad.LayerGetID(hResultLayer);
    // The corner is read once, before any copy exists, so every copy is scaled about the same
    // point and the layers keep their positions relative to each other.
    double l = 0, b = 0, r = 0, t = 0;
    cad.GetExtents(l, b, r, t);
    for (const TLayerObj& layer : FLayers) {
        if (layer.Selected)
            for (int32_t h : LayerEntities(cad, layer.hLayer)) {
                const int32_t copy = cad.EntityCopy(h);
                if (!copy) continue;
                cad.EntityPutLayerID(copy, resultId);
                if (InchChosen()) cad.EntityScale(copy, l, b, InchScale);
            }
        // Unticked layers are hidden too, which leaves the result layer to be seen.
        cad.LayerPutVisible(layer.hLayer, false);
    }
    cad.Regen();
    return resultId;
}

int32_t TIWLayers::GetCenterLayerID() const {
    if (!FVeCAD) return 0;
    const int32_t h = FVeCAD->Document().GetLayerByName(CenterLayerName);
    return h ? FVeCAD->Document().LayerGetID(h) : 0;
}

void TIWLayers::OrgLayersVis(bool Vis) {
    if (!FVeCAD) return;
    for (const TLayerObj& layer : FLayers)
        if (layer.Selected) Doc().LayerPutVisible(layer.hLayer, Vis);
    Doc().Redraw();
}

// The source entities were never scaled, only their copies, so showing the ticked layers is enough
// for them. The centre points are scaled in place and have to be scaled back.
void TIWLayers::BackTrack() {
    if (!FVeCAD) return;
    if (const int32_t h = Doc().GetLayerByName(ResultLayerName)) Doc().LayerPutVisible(h, false);
    if (hCenterLayer) Doc().LayerPutVisible(hCenterLayer, false);
    OrgLayersVis(true);
    scalePoints(false);
}

void TIWLayers::showEvent(QShowEvent* event) {
    OrgLayersVis(true);
    QFrame::showEvent(event);
}
