#include "core/FormPosSize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <algorithm>

#include "core/FileUtils.h"
#include "core/NetUtils.h"
#include "core/UiUtils.h"
#include "platform/rtl/IniFiles.h"

namespace {

// The ordinals the file stores for the window state.
constexpr int32_t kStateNormal = 0;
constexpr int32_t kStateMinimised = 1;
constexpr int32_t kStateMaximised = 2;

int32_t StateOrdinal(Qt::WindowStates state) {
    if (state & Qt::WindowMinimized) return kStateMinimised;
    if (state & Qt::WindowMaximized) return kStateMaximised;
    return kStateNormal;
}

Qt::WindowStates StateOf(int32_t ordinal) {
    switch (ordinal) {
    case kStateMaximised:
        return Qt::WindowMaximized;
    case kStateMinimised:
        return Qt::WindowMinimized;
    default:
        return Qt::WindowNoState;
    }
}

// A form's class name after its first "T" ("TSetupDlg" gives "SetupDlg"); the whole name without one.
std::string ClassNameAfterT(const QWidget& form) {
    const std::string name = form.metaObject()->className();
    const size_t t = name.find('T');
    return t == std::string::npos ? name : name.substr(t + 1);
}

QSize PrimaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->size() : QSize();
}

// The visible area a child form lies in: its parent's rectangle (the MDI area's viewport for an MDI
// child); empty for a window of its own, or while the parent is not shown and has no size yet.
QRect ChildArea(const QWidget& form) {
    if (form.isWindow()) return {};
    const QWidget* parent = form.parentWidget();
    if (parent == nullptr || !parent->isVisible()) return {};
    return parent->rect();
}

// bounds moved into area, and for a sizeable form shrunk to fit it first.
QRect ClampInto(const QRect& bounds, bool sizeable, const QRect& area) {
    QRect r = bounds;
    if (sizeable) r.setSize(r.size().boundedTo(area.size()));
    const auto clamp = [](int32_t pos, int32_t size, int32_t start, int32_t extent) {
        return std::max(start, std::min(pos, start + extent - size));
    };
    r.moveTo(clamp(r.left(), r.width(), area.left(), area.width()),
             clamp(r.top(), r.height(), area.top(), area.height()));
    return r;
}

} // namespace

TFormPosSize::TFormPosSize(QWidget* form) : QObject(form), TheForm(form) {
    if (form != nullptr) form->installEventFilter(this);
}

TFormPosSize::~TFormPosSize() {
    SaveBounds();
}

const std::string& TFormPosSize::ControlName() {
    if (FControlName.empty() && TheForm) {
        FControlName = TheForm->objectName().toStdString();
        if (FControlName.empty()) FControlName = TheForm->windowTitle().toStdString();
        if (FControlName.empty()) FControlName = ClassNameAfterT(*TheForm);
    }
    return FControlName;
}

void TFormPosSize::Loaded() {
    if (FLoaded || !TheForm) return;
    FLoaded = true;
    FCanWriteToIni = true;
    if (FIniFile.empty() && NetUtil != nullptr) FIniFile = NetUtil->FPSFile();
    if (FIniFile.empty() || !ICanWriteToThisFile(FIniFile)) FCanWriteToIni = false;
    // A file that cannot be written is not read either: the form opens where it was designed to.
    if (FCanWriteToIni) Restore();
}

void TFormPosSize::Restore() {
    QWidget& form = *TheForm;
    // A form never sized by its code would report Qt's provisional size rather than its designed one.
    if (!form.testAttribute(Qt::WA_Resized)) form.adjustSize();
    // A child inside the main window (an MDI child) is centred in, and kept inside, the area it is
    // seen in rather than the screen: its co-ordinates are the area's, and a place worked out from
    // the screen's size would put it partly out of sight whenever the screen is larger.
    const QRect area = ChildArea(form);
    const QSize screen = area.isEmpty() ? PrimaryScreenSize() : area.size();
    const int32_t screenW = screen.width();
    const int32_t screenH = screen.height();
    const auto centred = [](int32_t screenSize, int32_t size) {
        return screenSize - screenSize / 2 - size / 2;
    };

    vcl::TIniFile ini(FIniFile);
    const std::string& section = ControlName();
    const int32_t defaultTop = centred(screenH, form.height());
    const int32_t defaultLeft = centred(screenW, form.width());
    Ftop = ini.ReadInteger(section, "Top", defaultTop);
    Fleft = ini.ReadInteger(section, "Left", defaultLeft);
    if (Ftop > screenH) Ftop = 0;
    if (Fleft > screenW) Fleft = 0;

    const bool sizeable = IsSizeable(form);
    int32_t state = kStateNormal;
    if (sizeable) {
        Fwidth = ini.ReadInteger(section, "Width", form.width());
        Fheight = ini.ReadInteger(section, "Height", form.height());
        if (Ftop == defaultTop) Ftop = centred(screenH, Fheight);
        if (Fleft == defaultLeft) Fleft = centred(screenW, Fwidth);
        state = ini.ReadInteger(section, "WindowState", StateOrdinal(form.windowState()));
        if (state == kStateMinimised) state = kStateNormal;
    } else {
        Fwidth = form.width();
        Fheight = form.height();
    }

    // Positions from a monitor that is gone, or a top near the bottom edge, would open the window
    // where nobody can reach it.
    const QRect bounds(Fleft, Ftop, Fwidth, Fheight);
    form.setGeometry(area.isEmpty() ? ClampToScreen(bounds, sizeable) : ClampInto(bounds, sizeable, area));
    const QRect placed = form.geometry();
    NormLeft = placed.left();
    NormTop = placed.top();
    NormWidth = placed.width();
    NormHeight = placed.height();
    form.setWindowState(StateOf(state));
    GotNormPos = false;
}

void TFormPosSize::SaveBounds() {
    if (!FLoaded || !FCanWriteToIni || !TheForm) return;
    const QWidget& form = *TheForm;
    const int32_t state = StateOrdinal(form.windowState());
    if (state != kStateNormal && GotNormPos) {
        SetBounds(NormLeft, NormTop, NormWidth, NormHeight);
    } else {
        const QRect g = form.geometry();
        SetBounds(g.left(), g.top(), g.width(), g.height());
    }
    vcl::TIniFile ini(FIniFile);
    const std::string& section = ControlName();
    ini.WriteInteger(section, "Top", Ftop);
    ini.WriteInteger(section, "Left", Fleft);
    if (IsSizeable(form)) {
        ini.WriteInteger(section, "WindowState", state);
        ini.WriteInteger(section, "Width", Fwidth);
        ini.WriteInteger(section, "Height", Fheight);
    }
}

void TFormPosSize::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    Fleft = left;
    Ftop = top;
    Fwidth = width;
    Fheight = height;
}

bool TFormPosSize::IsSizeable(const QWidget& form) {
    if (form.windowFlags() & Qt::MSWindowsFixedSizeDialogHint) return false;
    if (form.layout() != nullptr && form.layout()->sizeConstraint() == QLayout::SetFixedSize) return false;
    return form.minimumSize() != form.maximumSize();
}

QRect TFormPosSize::ClampToScreen(const QRect& bounds, bool sizeable) {
    QScreen* screen = QGuiApplication::screenAt(bounds.center());
    if (screen == nullptr) screen = QGuiApplication::screenAt(bounds.topLeft());
    const TWorkArea area = TExtMonitor(screen).GetWorkArea();
    if (area.Width <= 0 || area.Height <= 0) return bounds;
    return ClampInto(bounds, sizeable, QRect(area.Left, area.Top, area.Width, area.Height));
}

bool TFormPosSize::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TheForm) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::WindowStateChange:
            CaptureNormalBounds();
            break;
        case QEvent::Show:
            // Qt shows a window in the state it was given, so a restored maximised state needs no
            // second setting here.
            if (!FLoaded) Loaded();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFormPosSize::CaptureNormalBounds() {
    if (!TheForm || !TheForm->isWindow() || !TheForm->isMaximized()) return;
    const QRect normal = TheForm->normalGeometry();
    if (!normal.isValid()) return;
    NormTop = normal.top();
    NormLeft = normal.left();
    NormWidth = normal.width();
    NormHeight = normal.height();
    GotNormPos = true;
}
