/*
 * Draws a navigation bar with three buttons and turns mouse input on it into callbacks, while the
 * held button is nudged towards the drag. The Qt mouse events are translated to VCL-style
 * arguments and passed to DoMouseDown, DoMouseMove and DoMouseUp, which share FActiveBtn, StartP
 * and FCtrl. With Ctrl held and rotation enabled, the rotate button shows the "AROUND" picture
 * instead. Colours are painted into the pictures themselves, so a change of colour or Ctrl state
 * goes through SetupPictures before the repaint.
 */
#include "sim3d/NavPanel.h"

#include "sim3d/MorvisPictures.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace vclui::VirtualKeys;

namespace {

// Both tables use the button index. "ROTATE" and "AROUND" share position 27 because one is drawn
// in place of the other.
const char* const kBtnRes[4] = {"PANZOOM", "ROTATE", "PANUDLR", "AROUND"};
const int kBtnX[4] = {59, 27, 93, 27};

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Right is 1 and middle is 2; any other button counts as 0, the value DoMouseDown requires before
// it activates a button.
int ButtonOf(Qt::MouseButton b) {
    return b == Qt::RightButton ? 1 : (b == Qt::MiddleButton ? 2 : 0);
}

} // namespace

// Asks the window system for the current keys rather than those of the last event. Being a
// replaceable function, it lets a caller supply the Ctrl state.
std::function<bool()> TNavPanel::CtrlDown = [] {
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
};

TNavPanel::TNavPanel(QWidget* owner) : QWidget(owner) {
    for (int i = 0; i < 4; ++i)
        FBtns[i].X = kBtnX[i];
    FColor = palette().color(QPalette::Button);
    setFixedHeight(41);
    // Tracking delivers moves without a pressed button, which the hover hints in DoMouseMove need.
    setMouseTracking(true);
    SetupPictures();
    update();
}

void TNavPanel::SetColor(const QColor& c) {
    FColor = c.toRgb();
    SetupPictures();
    update();
}

void TNavPanel::SetBtnHints(const std::string& panZoom, const std::string& rotate, const std::string& pan) {
    FBtns[bnPanZoom].Hint = panZoom;
    FBtns[bnRotate].Hint = rotate;
    FBtns[bnPanUDLR].Hint = pan;
}

void TNavPanel::SetBtnEnabled(bool panZoom, bool rotate, bool pan) {
    FBtns[bnPanZoom].Enabled = panZoom;
    FBtns[bnRotate].Enabled = rotate;
    FBtns[bnPanUDLR].Enabled = pan;
    // The flag stops SetEnabled from overwriting the three states just set. For (true, false,
    // false) the panel must be enabled, and without the flag all three buttons would be too.
    FSettingEnabled = true;
    SetEnabled(panZoom || rotate || pan);
    FSettingEnabled = false;
    update();
}

void TNavPanel::SetEnabled(bool value) {
    setEnabled(value);
    if (!FSettingEnabled)
        for (int i = 0; i < 3; ++i)
            FBtns[i].Enabled = value;
    update();
}

// Polls the Ctrl state and rebuilds the pictures only when it has changed. Ctrl counts only while
// the rotate button is enabled.
bool TNavPanel::GetCtrl() {
    const bool ctrl = CtrlDown() && FBtns[bnRotate].Enabled;
    if (ctrl != FCtrl) {
        FCtrl = ctrl;
        SetupPictures();
        update();
    }
    return FCtrl;
}

// Loads every picture afresh, because the fills replace the original colours and couldn't be
// repeated with another palette. The conversion to ARGB32 gives the pictures an alpha channel, so
// that a fill with 0 is fully transparent.
void TNavPanel::SetupPictures() {
    FBar = NavPicture(FCtrl ? "NAVBARAR" : "NAVBAR").convertToFormat(QImage::Format_ARGB32);
    FloodFill(FBar, 0, 0, FColor.rgba());
    FloodFill(FBar, 149, 0, FColor.rgba());
    FloodFill(FBar, 20, 20, palette().color(QPalette::Dark).rgba());
    const QRgb face = palette().color(QPalette::Button).rgba();
    for (int i = 0; i < 4; ++i) {
        FBtns[i].Bmp = NavPicture(kBtnRes[i]).convertToFormat(QImage::Format_ARGB32);
        FloodFill(FBtns[i].Bmp, 0, 0, 0); // transparent surroundings
        // The "N" pictures, such as "NROTATE", are the ones paintEvent shows for disabled buttons.
        // Their faces are filled with the palette's button colour.
        FBtns[i].nBmp = NavPicture(std::string("N") + kBtnRes[i]).convertToFormat(QImage::Format_ARGB32);
        FloodFill(FBtns[i].nBmp, 0, 0, 0);
        FloodFill(FBtns[i].nBmp, 15, 15, face);
        if (i == bnPanZoom) FloodFill(FBtns[i].nBmp, 15, 25, face);
    }
}

QPoint TNavPanel::BarOrigin() const {
    return {(width() - FBar.width()) / 2, (height() - FBar.height()) / 2};
}

// The drag offset is left out, so the hit area stays at the resting position while the button is
// nudged.
QRect TNavPanel::BtnRect(int i) const {
    const QPoint o = BarOrigin();
    return QRect(o.x() + FBtns[i].X, o.y() + FBtns[i].Y, FBtns[i].Bmp.width(), FBtns[i].Bmp.height());
}

void TNavPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FColor);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QPoint o = BarOrigin();
    p.drawImage(o, FBar);
    for (int i : {bnPanZoom, bnRotate, bnPanUDLR}) {
        // Only the picture comes from the around button; position, offset and enabled state remain
        // those of the rotate button.
        const TNavBtn& b = (i == bnRotate && FCtrl) ? FBtns[bnAround] : FBtns[i];
        const bool enabled = FBtns[i].Enabled;
        p.drawImage(o + QPoint(FBtns[i].X + FBtns[i].dX, FBtns[i].Y + FBtns[i].dY), enabled ? b.Bmp : b.nBmp);
    }
}

void TNavPanel::DoMouseDown(int Button, TShiftState Shift, int X, int Y) {
    FActiveBtn = acNone;
    if (Button == 0) {
        for (int i : {bnPanZoom, bnRotate, bnPanUDLR}) {
            const QRect r = BtnRect(i);
            // The left and top edge pixels don't count as a hit: a button at x = 10 with width 32
            // reacts from 11 to 41.
            if (r.left() < X && X < r.left() + r.width() && r.top() < Y && Y < r.top() + r.height()) {
                FActiveBtn = TActiveBtn(i);
                StartP = {X, Y};
                break;
            }
        }
    }
    FCtrl = (Shift & ssCtrl) && FBtns[bnRotate].Enabled;
    SetupPictures();
    update();
    if (OnNavMouseDown) OnNavMouseDown(Button, Shift, X, Y);
}

// The callback runs first on every move. Without a held button the rest only picks a hint; with
// one, it works out the nudge from the distance to StartP.
void TNavPanel::DoMouseMove(TShiftState Shift, int X, int Y) {
    if (OnNavMouseMove) OnNavMouseMove(Shift, X, Y);
    if (FActiveBtn == acNone) {
        for (int i = 0; i < 4; ++i)
            if (BtnRect(i).contains(X, Y)) {
                setToolTip(QString::fromStdString(FBtns[i].Hint));
                break;
            }
        return;
    }
    setToolTip(QString());
    TNavBtn& b = FBtns[FActiveBtn];
    const int dx = X - StartP.x(), dy = Y - StartP.y();
    const int h = std::abs(dx), v = std::abs(dy);
    const bool both = dx != 0 && dy != 0;
    // An axis moves by 3 pixels unless the other is more than twice as long. A drag of (10, 2)
    // gives (3, 0), since 2 x 2 is less than 10, while (10, -8) gives (3, -3).
    const int ndX = (2 * v < h || (both && 2 * h >= v)) ? 3 * Sign(dx) : 0;
    const int ndY = (2 * h < v || (both && 2 * v >= h)) ? 3 * Sign(dy) : 0;
    // Most moves keep the same nudge, so the pictures are rebuilt only when it changes.
    if (ndX == b.dX && ndY == b.dY) return;
    b.dX = ndX, b.dY = ndY;
    FCtrl = (Shift & ssCtrl) && FBtns[bnRotate].Enabled;
    SetupPictures();
    update();
}

void TNavPanel::DoMouseUp(int Button, TShiftState Shift, int X, int Y) {
    // Called before the reset, so the handler still finds the active button and Ctrl state of the
    // drag.
    if (OnNavMouseUp) OnNavMouseUp(Button, Shift, X, Y);
    for (auto& b : FBtns)
        b.dX = b.dY = 0;
    FActiveBtn = acNone;
    FCtrl = false;
    SetupPictures();
    update();
}

void TNavPanel::mousePressEvent(QMouseEvent* e) {
    DoMouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), int(e->position().x()),
                int(e->position().y()));
}

void TNavPanel::mouseMoveEvent(QMouseEvent* e) {
    DoMouseMove(ShiftOf(e->modifiers(), e->buttons()), int(e->position().x()), int(e->position().y()));
}

// Qt leaves the released button out of buttons(), so Shift doesn't contain it here; Button tells
// which one it was.
void TNavPanel::mouseReleaseEvent(QMouseEvent* e) {
    DoMouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), int(e->position().x()),
              int(e->position().y()));
}

void TNavPanel::changeEvent(QEvent* e) {
    // The pictures have palette colours painted into them, so they are rebuilt with the panel
    // colour unchanged.
    if (e->type() == QEvent::PaletteChange) SetColor(FColor);
    QWidget::changeEvent(e);
}
