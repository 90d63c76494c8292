// What the control's form adds to the 3D view: the wheel and centre square, the router's work and
// datum corner 5, the path bar's glyphs, hints and go-to-line, the camera position buttons with their
// menu, keys and names, the door and resize handling, the paced waits and the machine sounds.
#include "activex/MorvisImplM.h"

#include "activex/MrvsPosBtnEditName.h"
#include "platform/scene/SceneViewer.h"
#include "platform/ui/ShowModal.h"
#include "sim3d/MachineSounds.h"
#include "sim3d/MorvisPictures.h"
#include "sim3d/NavPanel.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/StatusPanels.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

namespace activex {

using vclui::VirtualKeys::ssLeft;
using vclui::VirtualKeys::ssRight;

namespace {

// The path bar's glyphs: 14 start cross, 15 end cross, 16 section arrow (red, 16 x 16).
QPixmap PathGlyph(int index) {
    QPixmap pm(16, 16);
    // A new pixmap holds undefined pixels, so it is cleared first; outside the red strokes the bar
    // then shows through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 2));
    if (index == 16) {
        p.drawLine(2, 8, 13, 8);
        p.drawLine(13, 8, 9, 4);
        p.drawLine(13, 8, 9, 12);
    } else {
        // An index other than 16 gets the cross. Index 14 stays a bare cross and 15 has a circle
        // drawn round it.
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
        if (index == 15) p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    }
    return pm;
}

} // namespace

TMorvisFormXM::TMorvisFormXM() {
    // The control's clock: a tenth of a second an advance, every 10 milliseconds once the host's
    // first Mode has switched it on; the four animations are its events.
    GLCadencer.TimeMultiplier = 5;
    // Set before any Initialise, so the timing is in place when the form is built.
    GLCadencer.MaxDeltaTime = 1;
    GLCadencer.MinDeltaTime = 0.1;
    GLCadencer.FixedDeltaTime = 0.1;
    GLCadencer.SleepLength = 10;
    Pacing.CameraPeriod = 0.1;
    Pacing.AxisPeriod = 0.2;
    Pacing.TurretPeriod = 0.5;
    Pacing.ClockOnDemand = false;
    Pacing.SpinStepDegrees = 15;
    // One 15-degree step per 60 / speed seconds.
    Pacing.SpinPeriod = [](double Rpm) { return Rpm > 0 ? 60.0 / Rpm : 0.0; };
    // The pacing fields above are filled in before this call. The tool event's own period is set
    // after it, so whatever the call applies cannot replace that value.
    ApplyPacing();
    AnimationEvent(aeTool).Period = 0.1;
    AnimationEvent(aeTool).Enabled = true;
    // One advance of the control's clock per wait pass, as the waits of the view expect.
    OnWaitPass = [this] {
        // Until the first accepted Mode the cadencer is off, and a wait pass then leaves the clock
        // alone.
        if (GLCadencer.Enabled()) GLCadencer.Progress();
    };
}

TMorvisFormXM::~TMorvisFormXM() {
    // The hook and the forward window both hold a lambda that captures this form. They go before
    // the members do, so that a late message cannot run against a destroyed form.
    if (FMessageHook) vcl::RemoveMessageHook(FMessageHook);
    vcl::DeallocateHWnd(FForwardHandle);
    // qApp is null when the application object has gone first, and there is then nothing to take
    // the filter from.
    if (qApp && FFilter) qApp->removeEventFilter(FFilter.get());
    StopMachineSound();
}

// The handler edits a copy in place through its reference. With no handler the text comes back
// unchanged, so callers can use the result either way.
std::string TMorvisFormXM::Translate(const std::string& Text) {
    std::string t = Text;
    if (OnTranslate) OnTranslate(this, t);
    return t;
}

void TMorvisFormXM::Initialise() {
    // Sampled before the base class runs, because the base call is what creates the face. The
    // control calls Initialise again when it is given a parent, and this flag keeps the hooks,
    // menu and connections from being made twice.
    const bool first = !Face();
    TMorvisFrame::Initialise();
    if (!first || !Face()) return;
    DoorHingeSwitches = false;
    // Creation texts pass through the host's translation.
    LoadingStr = Translate("Loading please wait") + "...";
    if (NavPanel)
        NavPanel->SetBtnHints(Translate("Move, Forwards, Backwards, Left, Right"),
                              Translate("Rotate, Up, Down, Left, Right"),
                              Translate("Move, Up, Down, Left, Right"));
    BindControlHandlers();
    // A hidden window that takes the posts of AppMessageForward. WParam carries the id of a stored
    // copy and LParam the original sender's WParam; an id that is not in the map is ignored.
    FForwardHandle = vcl::AllocateHWnd([this](vcl::TMessage& m) {
        auto it = FForwardedCopies.find(m.WParam);
        if (it == FForwardedCopies.end()) return;
        // The copy leaves the map before the send, so this local owns it until the handler
        // returns. A further message forwarded during the send can change the map without harm to
        // it.
        std::unique_ptr<win::TCopyData> copy = std::move(it->second);
        FForwardedCopies.erase(it);
        // SendMessage returns after the main form has handled the message, so the pointer stays
        // valid for as long as the receiver needs it.
        vcl::SendMessage(vcl::HWND(FMainFormHandle), vcl::WM_COPYDATA, vcl::WPARAM(m.LParam),
                         reinterpret_cast<vcl::LPARAM>(copy.get()));
    });
    FMessageHook = vcl::AddMessageHook(
        [this](vcl::HWND handle, vcl::TMessage& m, bool& handled) { AppMessageForward(m, handle, handled); });
    BuildSwarfTemplate();
}

// Needs the widgets that the base Initialise creates. It runs once per form, as a second run would
// connect the buttons twice.
void TMorvisFormXM::BindControlHandlers() {
    Viewer->OnMouseWheel = [this](void*, TShiftState, int delta, int x, int y) {
        ViewerMouseWheel(delta, x, y);
    };
    btnSwitchDoor->setToolTip("Switch Door");
    btnSwitchEnclosure->setToolTip("Change visibility on machine body");
    // Drops the connections made to this signal earlier. Otherwise one click would run both the
    // former handler and this one.
    QObject::disconnect(btnSwitchDoor, &QToolButton::clicked, nullptr, nullptr);
    QObject::connect(btnSwitchDoor, &QToolButton::clicked, btnSwitchDoor, [this] { btnDoorOpenClick(); });
    GoLineNo->setGeometry(2, 1, 23, 23);
    GoLineNo->setEnabled(false);
    // The control's go-to-line counts lines from 0 for its host.
    QObject::disconnect(GoLineNo, &QToolButton::clicked, nullptr, nullptr);
    QObject::connect(GoLineNo, &QToolButton::clicked, GoLineNo, [this] { GoLineNoClick(); });
    QObject::connect(TBZoomAll2D, &QToolButton::clicked, TBZoomAll2D, [this] { TBZoomAll2DClick(); });
    // Without tracking, Qt sends move events just while a button is held and the hints would not
    // follow a hovering pointer. The panels need it too, since they cover the bar and receive the
    // events themselves.
    PathPosBar->setMouseTracking(true);
    for (int i = 0; i < PathPosBar->Count(); ++i)
        PathPosBar->Panel(i)->setMouseTracking(true);

    PosBtnPopup = new QMenu(Face());
    PosBtnPopup->setObjectName("PosBtnPopup");
    PosBtnSetPosition = PosBtnPopup->addAction("Set Position");
    PosBtnClearPosition = PosBtnPopup->addAction("Clear Position");
    PosBtnEditName = PosBtnPopup->addAction("Edit Name...");
    // Clear and Edit need a button to act on, so they are greyed when none has been picked. Set
    // Position stays enabled and its handler returns early in that case.
    QObject::connect(PosBtnPopup, &QMenu::aboutToShow, PosBtnPopup, [this] {
        PosBtnClearPosition->setEnabled(PopupComponent != nullptr);
        PosBtnEditName->setEnabled(PopupComponent != nullptr);
    });
    // The true argument makes the name dialog follow once the position has been stored.
    QObject::connect(PosBtnSetPosition, &QAction::triggered, PosBtnPopup,
                     [this] { PosBtnSetPositionClick(true); });
    QObject::connect(PosBtnClearPosition, &QAction::triggered, PosBtnPopup,
                     [this] { PosBtnClearPositionClick(); });
    QObject::connect(PosBtnEditName, &QAction::triggered, PosBtnPopup, [this] { PosBtnEditNameClick(); });

    // One filter for the form's children: the form previews keys, and the wheel, the centre square,
    // the position buttons, the path bar and the view panel's size come through it.
    FFilter = std::make_unique<TEventFilter>([this](QObject* o, QEvent* e) {
        // The filter sits on the application and sees events for objects outside this form too, so
        // each case checks the widget first. Returning true consumes an event, false lets it go
        // on.
        QWidget* w = qobject_cast<QWidget*>(o);
        if (!w || !Face()) return false;
        switch (e->type()) {
        case QEvent::KeyPress:
            // Keys typed elsewhere in the host program are left alone; the digits act on the form
            // and its descendants.
            if (w == Face() || Face()->isAncestorOf(w)) return FormKeyDown(static_cast<QKeyEvent*>(e)->key());
            return false;
        case QEvent::Wheel:
            if (w == Face() || w == ViewerPanel) {
                auto* we = static_cast<QWheelEvent*>(e);
                // The wheel may arrive at the face or the panel, so its position is converted
                // through the screen to the viewer's own coordinates.
                const QPoint p = Viewer->mapFromGlobal(we->globalPosition().toPoint());
                return ViewerMouseWheel(we->angleDelta().y(), p.x(), p.y());
            }
            return false;
        case QEvent::MouseMove:
            if (w == CenterSqr) {
                auto* me = static_cast<QMouseEvent*>(e);
                TShiftState s = 0;
                if (me->buttons() & Qt::LeftButton) s |= ssLeft;
                if (me->buttons() & Qt::RightButton) s |= ssRight;
                // Any keyboard modifier counts as shift here, so Ctrl and Alt set the same flag as
                // Shift.
                if (me->modifiers() != Qt::NoModifier) s |= vclui::VirtualKeys::ssShift;
                const QPoint p = me->position().toPoint();
                CenterSqrMouseMove(s, p.x(), p.y());
                return true;
            }
            // The event may belong to the bar or to one of its panels. Mapping through the screen
            // position gives an x measured from the bar's left edge in both cases, which the hint
            // ranges need.
            if (w == PathPosBar || w->parentWidget() == PathPosBar) {
                PathPosBarMouseMove(
                    PathPosBar->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint()).x());
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (w == CenterSqr) {
                const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
                CenterSqrMouseUp(p.x(), p.y());
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
            // A right press is consumed after opening the menu. A left press recalls the position
            // and then goes on to the button.
            for (QToolButton* b : PosBtns)
                if (w == b) {
                    auto* me = static_cast<QMouseEvent*>(e);
                    const QPoint p = me->position().toPoint();
                    PosBtnMouseDown(b, me->button(), p.x(), p.y());
                    return me->button() != Qt::LeftButton; // the left click still checks the button
                }
            return false;
        case QEvent::Paint:
            // Panel 3 is read below, so the bar must have at least four panels.
            if (PathPosBar->Count() > 3 &&
                (w == PathPosBar->Panel(0) || w == PathPosBar->Panel(1) || w == PathPosBar->Panel(3))) {
                QPainter p(w);
                const int panel = w == PathPosBar->Panel(0) ? 0 : (w == PathPosBar->Panel(1) ? 1 : 3);
                PathPosBarDrawPanel(p, panel, w->rect());
                // Consuming the paint event means the glyph drawing stands in place of the panel's
                // own painting.
                return true;
            }
            return false;
        case QEvent::Resize:
            // The viewer fills the view panel: once it has its new size the panel is resized.
            if (w == Viewer) ViewerPanelResized();
            return false;
        default:
            return false;
        }
    });
    qApp->installEventFilter(FFilter.get());
}

// ---- machine loading ----

bool TMorvisFormXM::InitialiseMachine() {
    // The labels and the 100 percent overrides are set even when loading fails; the router's
    // billet and datum need a successful load.
    const bool result = TMorvisFrame::InitialiseMachine();
    BindBilletCollision();
    FeedPotLabel = Translate("Feed");
    SpeedPotLabel = Translate("Speed");
    CurrentFO = CurrentSO = 100;
    // The router's work: its billet and the datum at the middle of its left edge. The corner stays
    // (the datum dialog is loaded from the view when it opens).
    if (result && MachineDLL().find("Z9Router") != std::string::npos) {
        SetBilletSizePos(0, 0, 212, 50, 65);
        // DatumVec reads this field, so it is set before the datum is shown.
        FDatumPos = 5;
        ShowDatum();
    }
    return result;
}

gls::TAffineVector TMorvisFormXM::DatumVecOf(int32_t DatumPos, bool UpperPos, bool Shifted,
                                             const gls::TAffineVector& Shift,
                                             const gls::TAffineVector& Size) {
    // Corner 5 is worked out here, the other corners by GetDatumVec. A size of 100, 10, 60 gives
    // 0, 5, -30, and a shift of 2, 0, 3 moves that to 2, 5, -27. UpperPos has no effect on corner
    // 5.
    if (DatumPos != 5) return GetDatumVec(DatumPos, UpperPos, Shifted, Shift, Size);
    gls::TAffineVector v{0, Size.Y / 2, -Size.Z / 2};
    if (Shifted) v = v + Shift;
    return v;
}

gls::TAffineVector TMorvisFormXM::DatumVec() const {
    // Without an object module the size is zero, so corner 5 falls at the origin plus the shift,
    // if one is on.
    const gls::TAffineVector size =
        FObjectModule ? gls::TAffineVector{FObjectModule->BilletSizeX, FObjectModule->BilletSizeY,
                                           FObjectModule->BilletSizeZ}
                      : gls::TAffineVector{};
    return DatumVecOf(FDatumPos, FDatumUpperPos, FDatumShifted,
                      {float(FDatumShiftX), float(FDatumShiftY), float(FDatumShiftZ)}, size);
}

// ---- navigation ----

bool TMorvisFormXM::ViewerMouseWheel(int WheelDelta, int X, int Y) {
    if (VisualMode != m3D || !Viewer) return false;
    // The wheel is played as a right-button drag. Setting the start to the pointer leaves a purely
    // vertical difference: a notch of 120 gives 120 / 6 = 20 pixels. Deltas smaller than 6 round
    // to no movement.
    Mover.CurrentP = {X, Y};
    ViewerMouseMove(Viewer, ssRight, X, Y + WheelDelta / 6);
    return true;
}

void TMorvisFormXM::ViewerMouseDown(void* Sender, int Button, TShiftState Shift, int X, int Y) {
    // In VR mode a press selects an object, unless a pick is being looked for; then, as in the
    // other modes, the base class handles it.
    if (Face() && VisualMode == mVr && !FindingPick) {
        HandleObjectSelect(Sender, Button, Shift, X, Y);
        return;
    }
    TMorvisFrame::ViewerMouseDown(Sender, Button, Shift, X, Y);
}

void TMorvisFormXM::CenterSqrMouseMove(TShiftState Shift, int X, int Y) {
    StopNavigationMover(Shift);
    // The mover works in viewer coordinates, while the mouse event gives a point inside the
    // square.
    const QPoint p = ViewerPoint(CenterSqr, X, Y);
    Mover.CurrentP = {p.x(), p.y()};
    Mover.Shift = Shift;
}

void TMorvisFormXM::CenterSqrMouseUp(int X, int Y) {
    const QPoint p = ViewerPoint(CenterSqr, X, Y);
    Mover.CurrentP = {p.x(), p.y()};
    // Zero stands for no buttons held, which tells the mover that the drag has ended.
    StopNavigationMover(0);
}

// ---- path bar, go-to-line, zoom all ----

void TMorvisFormXM::PathPosBarDrawPanel(QPainter& Painter, int Panel, const QRect& Rect) {
    // With the section button down just panel 0 has a glyph, the arrow. With it up panels 1 and 3
    // show the start and end crosses. Glyph 0 draws nothing.
    const bool section = SectionBtn && SectionBtn->isChecked();
    int glyph = 0, y = Rect.top() + 4;
    if (Panel == 0 && section) glyph = 16, y = Rect.top() + 2;
    if (Panel == 1 && !section) glyph = 14;
    if (Panel == 3 && !section) glyph = 15;
    // In a panel whose right edge is pixel 99 the glyph starts at 81 and ends at 96, which leaves
    // three pixels free.
    if (glyph) Painter.drawPixmap(Rect.right() - 18, y, PathGlyph(glyph));
}

bool TMorvisFormXM::PathPosBarHintAt(int X, const int (&W)[5], int BarWidth, std::string& Hint) {
    // Widths of 50, 20, 80, 20, 80 give limits 50, 150 and 250: x 100 is the start, 200 the end,
    // and 300 in a bar of 400 clears the hint. On a limit, or left of the first, the result is
    // false and the caller keeps the present tooltip.
    const int a = W[0], b = a + W[1] + W[2], c = b + W[3] + W[4];
    if (X > a && X < b) return Hint = "Start position", true;
    if (X > b && X < c) return Hint = "End position", true;
    if (X > c && X < BarWidth) return Hint.clear(), true;
    return false;
}

void TMorvisFormXM::PathPosBarMouseMove(int X) {
    std::string hint;
    if (SectionBtn && SectionBtn->isChecked()) {
        hint = "Current position";
    } else {
        if (PathPosBar->Count() < 5) return;
        const int w[5] = {PathPosBar->Width(0), PathPosBar->Width(1), PathPosBar->Width(2),
                          PathPosBar->Width(3), PathPosBar->Width(4)};
        if (!PathPosBarHintAt(X, w, PathPosBar->width(), hint)) return;
    }
    // An empty hint clears the tooltip and is not sent through the host's translation.
    PathPosBar->setToolTip(QString::fromStdString(hint.empty() ? hint : Translate(hint)));
}

void TMorvisFormXM::GoLineNoClick() {
    // The Tag holds a line counted from 1, so a Tag of 12 reaches the host as 11.
    if (OnNeedEditor) OnNeedEditor(this, GoLineNo->property("Tag").toInt() - 1);
}

void TMorvisFormXM::TBZoomAll2DClick() {
    SectionBtn->setEnabled(true);
    ZoomAll2D();
    TBZoomAll2D->setEnabled(false);
    if (Tool3D2D) Tool3D2D->SetVisible(true);
    EndNavigate();
}

// ---- camera position buttons ----

bool TMorvisFormXM::PosListGuard(int32_t Index) const {
    // Code that indexes the two lists goes through this check first. Equal lengths mean an index
    // that fits one list fits the other, and the test for a negative index comes before the
    // unsigned cast.
    return PosBtnListVR.size() == PosBtnList3D.size() && Index >= 0 && size_t(Index) < PosBtnListVR.size();
}

// The button becomes the current one (red); the one before goes grey.
void TMorvisFormXM::MakeCurrent(QToolButton* Btn) {
    // Tags run from 13 to 18 for slots 0 to 5, so a tag of 15 is slot 2. A stored tag outside that
    // range means no button has to be greyed.
    const int current = PosBtnToolBarTag - 13;
    if (current >= 0 && current < 6) {
        PosBtnImage[current] = 0;
        PosBtns[current]->setIcon(ViewButtonImage(0));
    }
    const int i = Btn->property("Tag").toInt() - 13;
    PosBtnToolBarTag = 13 + i;
    if (i >= 0 && i < 6) PosBtnImage[i] = 1;
    Btn->setIcon(ViewButtonImage(1));
    Btn->setChecked(true);
}

void TMorvisFormXM::RecallPosition(QToolButton* Btn) {
    const int i = Btn->property("Tag").toInt() - 13;
    if (!PosListGuard(i)) return;
    // In 3D the first button has no stored view to recall; its view is worked out afresh from the
    // billet.
    if (i == 0 && VisualMode == m3D) {
        FirstBilletSize = true;
        Position3DBillet(ptInitVis);
        return;
    }
    TPosObj* entry = (VisualMode == mVr ? PosBtnListVR : PosBtnList3D)[i].get();
    if (!entry || !entry->HasValue) return;
    SetCameraPos(entry);
    MakeCurrent(Btn);
    CheckCameraPos();
    std::unique_ptr<TPosObj> captured;
    // The camera is read back after CheckCameraPos, so the entry keeps the view as it now stands.
    // The name is saved around Copy, which would otherwise bring in that of the capture.
    GetCameraPos(captured);
    if (captured) {
        const std::string hint = entry->Hint;
        entry->Copy(captured.get());
        entry->Hint = hint;
        entry->HasValue = true;
    }
    if (Viewer) Viewer->update();
}

void TMorvisFormXM::PosBtnMouseDown(QToolButton* Btn, Qt::MouseButton Button, int X, int Y) {
    if (Button == Qt::RightButton) {
        // The menu's handlers act on this button, so it is noted before the menu opens.
        PopupComponent = Btn;
        PosBtnPopup->popup(QCursor::pos());
        return;
    }
    const int i = Btn->property("Tag").toInt() - 13;
    if (!PosListGuard(i)) return;
    if (i == 0 && VisualMode == m3D) {
        RecallPosition(Btn);
    } else if (Button == Qt::LeftButton) {
        RecallPosition(Btn);
    }
    // The number keys pass -1, -1 and so skip this step; a real press inside the button ends the
    // navigation.
    if (X > 0 && Y > 0) EndNavigate();
}

void TMorvisFormXM::PosBtnSetPositionClick(bool FromMenuItem) {
    if (!PopupComponent) return;
    const int i = PopupComponent->property("Tag").toInt() - 13;
    if (!PosListGuard(i)) return;
    // Taken by reference because GetCameraPos fills the owning pointer itself and may replace the
    // object. The name is therefore kept as a string and the entry is tested again afterwards.
    auto& entry = (VisualMode == mVr ? PosBtnListVR : PosBtnList3D)[i];
    if (!entry) return;
    const std::string hint = entry->Hint;
    GetCameraPos(entry);
    if (entry) entry->Hint = hint;
    MakeCurrent(PopupComponent);
    if (FromMenuItem) PosBtnEditNameClick();
}

void TMorvisFormXM::PosBtnClearPositionClick() {
    if (!PopupComponent) return;
    const int i = PopupComponent->property("Tag").toInt() - 13;
    if (!PosListGuard(i)) return;
    TPosObj* entry = (VisualMode == mVr ? PosBtnListVR : PosBtnList3D)[i].get();
    if (!entry) return;
    // The default name uses the slot number counted from 0, so the third button becomes "Position
    // 2".
    entry->Hint = Translate("Position") + " " + std::to_string(i);
    PopupComponent->setToolTip(QString::fromStdString(entry->Hint));
    PosBtnImage[i] = 0;
    PopupComponent->setIcon(ViewButtonImage(0));
    // With this flag off the button recalls nothing and GetCameraPosHint answers an empty text.
    entry->HasValue = false;
}

void TMorvisFormXM::PosBtnEditNameClick() {
    if (!PopupComponent) return;
    const int i = PopupComponent->property("Tag").toInt() - 13;
    if (!PosListGuard(i)) return;
    TPosObj* entry = (VisualMode == mVr ? PosBtnListVR : PosBtnList3D)[i].get();
    if (!entry) return;
    TMrvsPosBtnEditNameF dialog(Face());
    dialog.EditName->setText(QString::fromStdString(entry->Hint));
    // Cancelling, or leaving the name empty, keeps the old name.
    if (vclui::ShowModal(dialog) != QDialog::Accepted || dialog.EditName->text().isEmpty()) return;
    entry->Hint = dialog.EditName->text().toStdString();
    PopupComponent->setToolTip(dialog.EditName->text());
}

bool TMorvisFormXM::FormKeyDown(int Key) {
    if (VisualMode == m2D || Key < Qt::Key_1 || Key > Qt::Key_8) return false;
    // There are six buttons: "7" and "8" press none.
    const int index = Key - Qt::Key_1;
    if (index >= 6) return false;
    // While a text field has the focus, digits belong to its text and move no camera.
    if (auto* focus = QApplication::focusWidget(); focus && qobject_cast<QLineEdit*>(focus)) return false;
    // Key "3" becomes index 2. The point -1, -1 marks a press that did not come from the mouse.
    PosBtnMouseDown(GetPosButton(index), Qt::LeftButton, -1, -1);
    return true;
}

void TMorvisFormXM::MSetCameraPos(int32_t X, int32_t Y, int32_t Index, bool LeftBtn) {
    if (!PosListGuard(Index) || !Face()) return;
    QToolButton* b = GetPosButton(Index);
    PopupComponent = b;
    if (!LeftBtn) {
        // QMenu takes a screen position here, so the host has to pass screen coordinates.
        PosBtnPopup->popup(QPoint(X, Y));
        return;
    }
    RecallPosition(b);
}

std::string TMorvisFormXM::GetCameraPosHint(int32_t Index) const {
    if (!PosListGuard(Index)) return {};
    const TPosObj* entry = (VisualMode == mVr ? PosBtnListVR : PosBtnList3D)[Index].get();
    return entry && entry->HasValue ? entry->Hint : std::string();
}

// ---- host window ----

void TMorvisFormXM::AppMessageForward(vcl::TMessage& Msg, vcl::HWND Handle, bool& Handled) {
    constexpr vcl::UINT kDropFiles = 0x233, kForwarded52 = 0x52;
    // When one window serves as both application and main form, forwarding would send the message
    // back to where it came from.
    if (FApplicationHandle == FMainFormHandle || Handle != vcl::HWND(FApplicationHandle)) return;
    if (Msg.Msg != kDropFiles && Msg.Msg != vcl::WM_COPYDATA && Msg.Msg != kForwarded52) return;
    Handled = true;
    if (Msg.Msg != vcl::WM_COPYDATA) {
        vcl::PostMessage(vcl::HWND(FMainFormHandle), Msg.Msg, Msg.WParam, Msg.LParam);
        return;
    }
    // The sender's payload lives only until its post has been handled: the main form gets a copy.
    auto copy = std::make_unique<win::TCopyData>();
    if (Msg.LParam) *copy = *reinterpret_cast<const win::TCopyData*>(Msg.LParam);
    const uint64_t id = FNextCopy++;
    FForwardedCopies[id] = std::move(copy);
    // The post returns at once, so the sender is not held up while the main form works. The id
    // travels in WParam, and LParam keeps the sender's own WParam for the final send.
    vcl::PostMessage(FForwardHandle, vcl::WM_COPYDATA, vcl::WPARAM(id), vcl::LPARAM(Msg.WParam));
}

void TMorvisFormXM::ViewerPanelResized() {
    ChangesAuxViewerPos();
    EndNavigate();
}

void TMorvisFormXM::btnDoorOpenClick() {
    // A click is ignored when the machine has no guard, and while a program or cycle is running.
    if (!Guard || ProgramRunning || FCycleState == vcRunning) return;
    MovePick(Guard);
}

} // namespace activex
