/*
 * Runs the window of an emulated Fanuc control: it lays out the bezel, keypad and operator panel,
 * shows pages and readouts, and passes commands to the core through FOpsCommand. Characters from
 * the keypad and the PC keyboard meet in FormKeyDown, which collects text in FTyped and sends
 * finished entries through SendToMain to the page named by MainDisplayType. Soft buttons act
 * through CurrentMenu. In the other direction the core reports modes, cycle states and positions;
 * ShowReadouts formats the last position. SetMainDisplay is the hub for changing pages and clears
 * the old page away before it opens the next.
 */
#include "fanuc/Fanuc21Screen.h"

#include "core/DInifiles.h"
#include "core/GeneralUtils.h"
#include "core/NetUtils.h"
#include "fanuc/FScreenLabels.h"
#include "fanuc/Fanuc21Input.h"
#include "fanuc/FanucButtons.h"
#include "fanuc/FanucControlPanel.h"
#include "fanuc/FanucMemory.h"
#include "fanuc/FanucOffsets.h"
#include "fanuc/FanucSystemPage.h"
#include "fanuc/FanucWShift.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/Colors.h"
#include "platform/ui/KeyEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QToolButton>

#include <cctype>

namespace {

const QColor Paper(0xE1, 0xE1, 0xE1);
constexpr int32_t KeyInLength = 40;
const char* const NoOffsetsMessage =
    "Fanuc Offsets not available yet. Please use normal offsets"; // the key-in line's characters, ">" and the
                                                                  // cursor included

// The captions of the soft keys 1-5 of each menu; menus without captions leave the keys as they are.
const TMenuCaptions MenuTable[] = {
    {M_PRGDIR, {" PRGM ", " DIR  ", "      ", "      ", "(OPRT)"}},
    {M_Search, {"      ", "O SRH ", "SRH \xC2\xBF ", "SRH ? ", "REWIND"}},
    {M_File, {"F SRH ", " READ ", "PUNCH ", "DELETE", "      "}},
    {M_Pos, {" ABS  ", " REL  ", " ALL  ", "      ", "(OPRT)"}},
    {M_PosAbs, {" ABS  ", " REL  ", " ALL  ", "      ", "      "}},
    {M_Preset, {"PRESET", "ORIGIN", "      ", "      ", "      "}},
    {M_Offsets, {"OFFSET", "SETING", " WORK ", "      ", "(OPRT)"}},
    {M_PresetAll, {"      ", "      ", "ALLEXE", "      ", " EXEC "}},
    {M_WSHIFT, {"      ", "W.SHFT", "      ", "      ", "(OPRT)"}},
    {M_OffsetMeasure, {"NO.SRH", "MEASUR", "      ", "+INPUT", "INPUT "}},
    {m_ProgCheck, {"PRGRM ", "CHECK ", "CURRNT", " NEXT ", "(OPRT)"}},
    {M_CheckType, {" ABS  ", " REL  ", "      ", "      ", "(OPRT)"}},
    {M_System, {"PARAM ", "DGNOS ", " PMC  ", "SYSTEM", "(OPRT)"}},
};

// Status fields 1-5 for each request; null leaves a field as it is.
struct TStatusFields {
    const char* Field[5];
};

// The legends on the keypad's pictures.
const char* const KeyLegends[FanucKeyCount][2] = {{"O", "P"},
                                                  {"N", "Q"},
                                                  {"G", "R"},
                                                  {"7", "A"},
                                                  {"8", "B"},
                                                  {"9", "D"},
                                                  {"X", "U"},
                                                  {"Y", "V"},
                                                  {"Z", "W"},
                                                  {"4", "["},
                                                  {"5", "]"},
                                                  {"6", "SP"},
                                                  {"M", "I"},
                                                  {"S", "J"},
                                                  {"T", "K"},
                                                  {"1", ","},
                                                  {"2", "#"},
                                                  {"3", "="},
                                                  {"F", "L"},
                                                  {"H", "D"},
                                                  {"EOB", "E"},
                                                  {"-", "+"},
                                                  {"0", "*"},
                                                  {".", "/"},
                                                  {"POS", ""},
                                                  {"PROG", ""},
                                                  {"OFFSET", "SETTING"},
                                                  {"SHIFT", ""},
                                                  {"CAN", ""},
                                                  {"INPUT", ""},
                                                  {"SYSTEM", ""},
                                                  {"MESSAGE", ""},
                                                  {"CUSTOM", "GRAPH"},
                                                  {"ALTER", ""},
                                                  {"INSERT", ""},
                                                  {"DELETE", ""},
                                                  {"PAGE", "\xE2\x86\x91"},
                                                  {"PAGE", "\xE2\x86\x93"},
                                                  {"\xE2\x86\x90", ""},
                                                  {"\xE2\x86\x92", ""},
                                                  {"\xE2\x86\x91", ""},
                                                  {"\xE2\x86\x93", ""},
                                                  {"HELP", ""},
                                                  {"RESET", ""}};

// Places of keys 36 to 43, which stand outside the regular grid: page up and down, the four cursor
// keys, HELP and RESET, in the order of KeyLegends.
const QPoint SpecialButtons[8] = {{6, 255},  {6, 290},  {42, 273},  {114, 273},
                                  {78, 255}, {78, 290}, {186, 255}, {186, 290}};

// Draws one keypad key. Keys from FanucBut_POS on, and keys with a single legend, get centred
// text; a second legend there moves the first 6 pixels up and stands 6 pixels down itself.
// Character keys put the main legend large at the top left and the shifted one small at the bottom
// right.
QImage KeyPicture(int32_t Key) {
    QImage image = KeypadKeyBlank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = KeypadLegendFont(9);
    p.setFont(font);
    p.setPen(Qt::black);
    const QString first = QString::fromUtf8(KeyLegends[Key][0]),
                  second = QString::fromUtf8(KeyLegends[Key][1]);
    if (second.isEmpty() || Key >= FanucBut_POS) {
        p.drawText(QRect(0, second.isEmpty() ? 0 : -6, 32, 32), Qt::AlignCenter, first);
        if (!second.isEmpty()) p.drawText(QRect(0, 6, 32, 32), Qt::AlignCenter, second);
    } else {
        font.setPixelSize(13);
        p.setFont(font);
        p.drawText(QRect(3, 3, 20, 20), Qt::AlignLeft | Qt::AlignTop, first);
        font.setPixelSize(9);
        p.setFont(font);
        p.drawText(QRect(12, 14, 18, 16), Qt::AlignRight | Qt::AlignBottom, second);
    }
    return image;
}

// The bezel with its screen in the given colour: the 21i's is paper grey, the 0M's a black tube.
QImage BezelPicture(const char* Title, const QColor& Screen) {
    QImage image(500, 353, QImage::Format_RGB32);
    image.fill(QColor(0x48, 0x48, 0x50));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x30, 0x30, 0x36));
    p.setPen(QColor(0x20, 0x20, 0x24));
    p.drawRoundedRect(QRectF(70, 26, 360, 250), 8, 8);
    p.fillRect(QRect(82, 38, 336, 232), Screen);
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    QFont font("Liberation Sans");
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(82, 8, 336, 18), Qt::AlignLeft | Qt::AlignVCenter, Title);
    p.fillRect(QRect(40, 300, 430, 36), QColor(0x38, 0x38, 0x40));
    return image;
}

// Kinds 1 and 7 get an arrow to the left and to the right; the five between stay blank, since
// their captions are on the screen above them.
QImage SoftButtonPicture(int Kind) {
    QImage image(28, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xB8, 0xB8, 0xB0));
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawRoundedRect(QRectF(0.5, 0.5, 27, 13), 2, 2);
    p.setPen(QPen(Qt::black, 1.5));
    if (Kind == 1) p.drawLine(QPointF(18, 7), QPointF(9, 7)), p.drawLine(QPointF(9, 7), QPointF(12, 4));
    if (Kind == 7) p.drawLine(QPointF(9, 7), QPointF(18, 7)), p.drawLine(QPointF(18, 7), QPointF(15, 4));
    return image;
}

QImage EstopPicture(bool Released) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xF0, 0xD0, 0x20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 60, 60));
    p.setBrush(Released ? QColor(0xE0, 0x10, 0x10) : QColor(0x90, 0x08, 0x08));
    // The disc is 64 - 20 = 44 pixels wide when released and 64 - 28 = 36 when pressed, so it
    // looks pushed in.
    const double inset = Released ? 10 : 14;
    p.drawEllipse(QRectF(inset, inset, 64 - 2 * inset, 64 - 2 * inset));
    return image;
}

// These labels have no layout. The filled background lets a label cover what lies under it, such
// as the bracket line below the soft key captions. A pixelSize of 0 keeps the size the screen font
// comes with.
QLabel* Field(QWidget* parent, const QString& text, int x, int y, int pixelSize = 0) {
    auto* label = new QLabel(text, parent);
    QFont font = FanucScreenFont();
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setAutoFillBackground(true);
    SetFanucInverted(label, false);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QWidget* PaperPanel(QWidget* parent, int x, int y, int w, int h) {
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Paper);
    panel->setPalette(palette);
    panel->setGeometry(x, y, w, h);
    return panel;
}

// Fits the label to the new text, as no layout does it; otherwise a longer value would be cut off
// at the old width.
void SetText(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    label->adjustSize();
}

} // namespace

// Turns a virtual key code into the character it types, or 0 when it has none. Letters come out in
// lower case and TypeChar raises them again. Codes 96 to 105 are the number pad, so 99 gives '0' +
// 99 - 96 = '3'.
char32_t FanucVirtualKeyChar(int32_t Key) {
    if (Key >= 'A' && Key <= 'Z') return static_cast<char32_t>(Key - 'A' + 'a');
    if (Key >= '0' && Key <= '9') return static_cast<char32_t>(Key);
    if (Key >= 96 && Key <= 105) return static_cast<char32_t>('0' + Key - 96);
    switch (Key) {
    case 32:
        return ' ';
    case 106:
        return '*';
    case 107:
        return '+';
    case 109:
        return '-';
    case 110:
        return '.';
    case 111:
        return '/';
    case 186:
        return ';';
    case 187:
        return '=';
    case 188:
        return ',';
    case 189:
        return '-';
    case 190:
        return '.';
    case 191:
        return '/';
    case 192:
        return '\'';
    case 219:
        return '[';
    case 220:
        return '\\';
    case 221:
        return ']';
    case 222:
        return '#';
    default:
        return 0;
    }
}

// In virtual key codes 33 and 34 are page up and page down, and 37 to 40 are the arrows.
bool FanucPageOrCursorKey(int32_t Key) {
    return Key == 33 || Key == 34 || (Key >= 37 && Key <= 40);
}

// ---- Creation and destruction ---------------------------------------------------------------------

TFanucScreen::TFanucScreen(QWidget* Owner) : TFanucScreen(Owner, false) {
    // By now the delegated constructor has built FContent, which ShowInOwner measures.
    ShowInOwner(Owner);
    ReadKeyMap();
}

// Builds the control without showing it; the one-argument constructor adds the showing and the key
// map. The parts depend on each other in this order: the graphics need the panel and soft buttons
// from BuildDisplay, the memory needs both label sinks, and the input needs the memory.
TFanucScreen::TFanucScreen(QWidget*, bool Variant0M)
    : QMdiSubWindow(nullptr), Timer1(std::make_unique<vcl::TTimer>()) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // BuildDisplay reads this title to choose the bezel, so it must be set before that call;
    // OnCaption may replace it later.
    setWindowTitle(Variant0M ? "Fanuc OM" : "Fanuc 21i MA");
    // With pages kept, FreePages hides the offset and work shift pages instead of deleting them.
    FKeepPages = Variant0M;
    FContent = new QWidget(this);
    FContent->setAutoFillBackground(true);
    QPalette palette = FContent->palette();
    palette.setColor(QPalette::Window, vclui::ColorToQColor(6969946));
    FContent->setPalette(palette);
    setWidget(FContent);
    BuildDisplay();
    const TFanucGraphicsStyle style =
        Variant0M ? TFanucGraphicsStyle{10, false, true} : TFanucGraphicsStyle{};
    FGraphics = new TFanucGraphics(DisplayPanel, FContent, QPoint(590, 330), LickleButs, FSelectMach, style);
    FGraphics->SelectWithoutControl = Variant0M;
    vclui::SetMergeMenus(FContent, {FGraphics->MSimulation});
    FProgramSink = std::make_unique<TFScreenLabelSink>(*FanucEditorPanel);
    FMDISink = std::make_unique<TFScreenLabelSink>(*FanucMDIPanel);
    FMemory = std::make_unique<TFanucMemory>(*FProgramSink, *FMDISink);
    FMemory->OnCaption = [this](const std::string& name) { setWindowTitle(QString::fromStdString(name)); };
    FPanel = std::make_unique<TFanucControlPanel>(this);
    FInput = std::make_unique<TFanuc21Input>(this, *FMemory);
    // The 0M variant gets neither a keypad nor an operator panel at this point.
    if (!Variant0M) {
        BuildKeypad();
        GenerateOpsPanel();
    }
    FMemory->FanucEditor->SetVisible(true);
    FMemory->FanucMDIEditor->SetVisible(false);
    // Set first, because SetMainDisplay(mdPos) opens the position page in this form.
    PosDisplay = pdAbs;
    // sdClear fills all five fields with their resting text; the EDIT request then overwrites the
    // first.
    SetStatDisplay(sdClear);
    SetStatDisplay(sdEdit);
    SetMainDisplay(mdPos);
    FHelpFile = DUtils::Get_app_path() + (Variant0M ? "FanucOM.hlp" : "FanucHelp.hlp");
    Timer1->SetInterval(Variant0M ? 500 : 300);
    // The ticks begin only when Initialise switches the timer on.
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this](void*) { Timer1Timer(); };
    // Installed on the application so that keys are seen whichever child has the focus;
    // eventFilter then sorts out those meant for other windows.
    qApp->installEventFilter(this);
}

void TFanucScreen::ShowInOwner(QWidget* Owner) {
    // A widget without a layout has an invalid size hint, and expandedTo then gives 760 by 600.
    const QSize whole = FContent->sizeHint().expandedTo(QSize(760, 600));
    if (auto* area = qobject_cast<QMdiArea*>(Owner)) {
        area->addSubWindow(this);
        // Restored (another child maximised over it, such as the simulated machine's view, and closed
        // again), the window shows the whole control rather than its title bar alone.
        resize(whole);
        showMaximized();
    } else {
        resize(whole);
        show();
    }
}

TFanucScreen::~TFanucScreen() {
    // Filter and timer go first, so that neither calls in while the save dialog is open or while
    // the parts are being taken down.
    qApp->removeEventFilter(this);
    Timer1->SetEnabled(false);
    if (FMemory->ProgramChanged) FInput->SaveNotify();
    FreePages();
    FPanel.reset();
    // The input's destructor clears a callback inside FMemory, so it must run while the memory
    // still exists.
    FInput.reset();
}

void TFanucScreen::closeEvent(QCloseEvent* Event) {
    // The window goes with its program source, which the control core frees.
    Event->ignore();
}

// Lays out the screen at fixed places inside the 500 by 353 bezel. Several panels share the area
// that begins near (88, 55), so pages change by showing, hiding and raising panels, not by moving
// them.
void TFanucScreen::BuildDisplay() {
    DisplayPanel = new QWidget(FContent);
    DisplayPanel->setGeometry(0, 0, 500, 353);
    MainImage = new QLabel(DisplayPanel);
    const bool om = windowTitle() == "Fanuc OM";
    MainImage->setPixmap(QPixmap::fromImage(
        BezelPicture(om ? "FANUC  Series 0-M" : "FANUC  Series 21i-MA", om ? QColor(Qt::black) : Paper)));
    MainImage->setScaledContents(true);
    MainImage->setGeometry(0, 0, 500, 353);

    TopLabel = Field(DisplayPanel, "", 88, 42);
    OverrideLabel = Field(DisplayPanel, "OS100%", 312, 42);
    ToolLabel = Field(DisplayPanel, "00", 372, 42);
    OffsetLabel = Field(DisplayPanel, "00", 396, 42);

    MainDisplayPanel = PaperPanel(DisplayPanel, 86, 55, 330, 168);
    FanucEditorPanel = PaperPanel(DisplayPanel, 88, 55, 326, 168);
    FanucMDIPanel = PaperPanel(DisplayPanel, 88, 55, 300, 144);

    BigReadout = PaperPanel(DisplayPanel, 88, 55, 326, 126);
    const char* axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        BigCaption[static_cast<size_t>(i)] = Field(BigReadout, axes[i], 30, 8 + 38 * i, 26);
        BigValue[static_cast<size_t>(i)] = Field(BigReadout, "0.000", 80, 8 + 38 * i, 26);
    }
    // A child of BigReadout that covers it fully, so it can be seen only while BigReadout is shown
    // as well.
    AllReadout = PaperPanel(BigReadout, 0, 0, 326, 126);
    const char* titles[] = {"(MACHINE)", "(RELATIVE)", "(ABSOLUTE)", "(DIST TO GO)"};
    const QPoint corners[] = {{4, 0}, {152, 0}, {4, 64}, {152, 64}};
    // The order of the corners is the first index of AllValue: machine, relative, absolute,
    // distance to go. ShowReadouts writes the values in the same order.
    for (int c = 0; c < 4; ++c) {
        Field(AllReadout, titles[c], corners[c].x(), corners[c].y());
        for (int i = 0; i < 3; ++i) {
            Field(AllReadout, axes[i], corners[c].x() + 4, corners[c].y() + 14 + 15 * i);
            AllValue[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                Field(AllReadout, "0.000", corners[c].x() + 30, corners[c].y() + 14 + 15 * i);
        }
    }
    // A blank sheet over the fourth block, reaching from (152, 64) to 152 + 174 = 326 and 64 + 62
    // = 126. It is made after the labels so that it lies on top of them; MachineModeChanged shows
    // or hides it.
    HideToGo = PaperPanel(AllReadout, 152, 64, 174, 62);

    SmallReadout = PaperPanel(DisplayPanel, 88, 182, 326, 40);
    Field(SmallReadout, "ACTUAL POSITION (RELATIVE)", 2, 0);
    const char* small[] = {"U", "V", "W"};
    for (int i = 0; i < 3; ++i) {
        SmallCaption[static_cast<size_t>(i)] = Field(SmallReadout, small[i], 2 + 108 * i, 18);
        SmallValue[static_cast<size_t>(i)] = Field(SmallReadout, "0.000", 16 + 108 * i, 18);
    }

    // It starts at 128, which leaves 128 - 55 = 73 pixels for the program above it;
    // SetCheckDisplay switches the editor to s4Row to match.
    ProgramCheck = PaperPanel(DisplayPanel, 88, 128, 326, 94);
    CheckTitle = Field(ProgramCheck, "(RELATIVE)", 2, 0);
    Field(ProgramCheck, "(DIST TO GO)", 164, 0);
    for (int i = 0; i < 3; ++i) {
        CheckCaption[static_cast<size_t>(i)] = Field(ProgramCheck, small[i], 2, 18 + 16 * i);
        CheckValue[static_cast<size_t>(i)] = Field(ProgramCheck, "0.000", 20, 18 + 16 * i);
        Field(ProgramCheck, axes[i], 164, 18 + 16 * i);
        CheckToGo[static_cast<size_t>(i)] = Field(ProgramCheck, "0.000", 182, 18 + 16 * i);
    }

    HelpPanel = PaperPanel(DisplayPanel, 88, 55, 326, 168);
    const char* help[] = {"* HELP *", "In this mode - select an item you want",
                          "to know more about by clicking it", "with the ? mouse pointer.",
                          "Press HELP key again to leave help mode"};
    for (int i = 0; i < 5; ++i)
        Field(HelpPanel, help[i], 2, 4 + 18 * i);

    // For display only: the typed text is kept in FTyped and keys arrive through eventFilter, so
    // this widget must not take the focus.
    EditLine = new QLineEdit(DisplayPanel);
    EditLine->setReadOnly(true);
    EditLine->setFrame(false);
    EditLine->setMaxLength(KeyInLength);
    EditLine->setFont(FanucScreenFont());
    EditLine->setGeometry(88, 225, 326, EditLine->fontMetrics().height() + 2);
    EditLine->setFocusPolicy(Qt::NoFocus);
    QPalette editPalette = EditLine->palette();
    editPalette.setColor(QPalette::Base, Paper);
    editPalette.setColor(QPalette::Text, Qt::black);
    EditLine->setPalette(editPalette);

    StatDispPanel = PaperPanel(DisplayPanel, 88, 241, 326, 12);
    const int statusX[] = {0, 36, 72, 108, 200};
    for (int i = 0; i < 5; ++i)
        StatDisp[static_cast<size_t>(i)] = Field(StatDispPanel, "", statusX[i], 0);
    TimeLabel = Field(StatDispPanel, "", 221 - 88, 0);
    ErrorLabel = Field(StatDispPanel, "", 236, 0);
    ErrorLabel->hide();

    Softkeys = PaperPanel(DisplayPanel, 90, 256, 322, 14);
    Field(Softkeys, "[      ][      ][      ][      ][      ]", 0, 0);
    // Each caption covers the six blanks of its brackets; the pitch is fractional, so the places are
    // rounded from the exact advance.
    const double cw = QFontMetricsF(FanucScreenFont()).horizontalAdvance('M');
    for (int k = 0; k < 5; ++k) {
        // Each key takes eight characters, two brackets and six blanks. For k = 4 the caption runs
        // from 33 to 39 advances. Taking the width as the difference of two rounded places keeps
        // the rounding errors from adding up along the row.
        const int left = qRound((k * 8 + 1) * cw);
        SoftKey[static_cast<size_t>(k)] = Field(Softkeys, "      ", left, 0);
        SoftKey[static_cast<size_t>(k)]->setFixedWidth(qRound((k * 8 + 7) * cw) - left);
    }

    // Buttons 1 and 7 are the arrows at the ends and 2 to 6 belong to captions 1 to 5, so a
    // button's number is one more than that of its caption.
    for (int n = 1; n <= 7; ++n) {
        auto* button = new QToolButton(DisplayPanel);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(QPixmap::fromImage(SoftButtonPicture(n)));
        button->setIconSize(QSize(28, 14));
        button->setStyleSheet("QToolButton { border: none; background: transparent; }");
        // The buttons between stand a little under 65 pixels apart: n = 2 gives 130 - 1 - 20 = 109
        // and n = 3 gives 195 - 1 - 20 = 174, while n = 6 gives 390 - 3 - 20 = 367.
        const int left = n == 1 ? 56 : n == 7 ? 422 : 65 * n - n / 2 - 20;
        button->setGeometry(left, n == 1 ? 314 : 315, 28, 14);
        connect(button, &QToolButton::clicked, this, [this, n]() { SoftButtonClick(n); });
        LickleButs[static_cast<size_t>(n - 1)] = button;
    }

    EstopImage = new QLabel(FContent);
    EstopImage->setPixmap(QPixmap::fromImage(EstopPicture(true)));
    EstopImage->setGeometry(506, 400, 64, 64);
    // A label has no click signal, so eventFilter turns the mouse press into EstopImageClick.
    EstopImage->installEventFilter(this);
    ClearEditLine();
}

void TFanucScreen::BuildKeypad() {
    ButtonPanel = new QWidget(FContent);
    ButtonPanel->setGeometry(506, 0, 226, 326);
    for (int32_t key = 0; key < FanucKeyCount; ++key) {
        // The first 36 keys stand six to a row, 36 pixels apart across and 35 down: key 20 is in
        // column 2 of row 3, at 6 + 72 = 78 and 45 + 105 = 150.
        QPoint at = key < 36 ? QPoint(6 + 36 * (key % 6), 45 + 35 * (key / 6)) : SpecialButtons[key - 36];
        The_buttons[static_cast<size_t>(key)] =
            NewKeypadButton(key, KeyPicture(key), QRect(at, QSize(32, 32)));
    }
}

// Works on press and release instead of on a click: the key acts as soon as it goes down, and
// letting go clears the status text it may have raised. ButtonPanel must exist before the first
// call.
QToolButton* TFanucScreen::NewKeypadButton(int32_t Key, const QImage& Picture, const QRect& Place) {
    auto* button = new QToolButton(ButtonPanel);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QPixmap::fromImage(Picture));
    button->setIconSize(Place.size());
    button->setStyleSheet("QToolButton { border: none; background: #2C2C2C; }");
    button->setGeometry(Place);
    button->setProperty("tag", Key);
    connect(button, &QToolButton::pressed, this, [this, Key]() { HandleKeyDown(Key); });
    connect(button, &QToolButton::released, this, [this, Key]() { HandleKeyUp(Key); });
    return button;
}

void TFanucScreen::GenerateOpsPanel() {
    // The index in this list is the Colour of a table entry, so ButtArray may use colours 0 to 2.
    const QImage pictures[] = {OpsKeyPicture(0), OpsKeyPicture(1), OpsKeyPicture(2)};
    BuildOpsPanel(ButtArray, pictures, [](QWidget* parent) { return new TLedButton(parent); });
}

// Makes one button per table entry. The entry's index becomes the key number by which OpsButton
// and the numbers in Leds find the button, so a reordered table needs matching Leds. Make lets a
// caller supply buttons of a derived class.
void TFanucScreen::BuildOpsPanel(std::span<const TButtType> Table, std::span<const QImage> Pictures,
                                 const std::function<TLedButton*(QWidget*)>& Make) {
    // Initialise asks for the panel again after the constructor has made it; the first one is
    // kept.
    if (OpsPanel != nullptr) return;
    OpsPanel = new QWidget(FContent);
    OpsPanel->setGeometry(0, 356, 464, 210);
    OpsButtons.assign(Table.size(), nullptr);
    for (int32_t n = 0; n < static_cast<int32_t>(Table.size()); ++n) {
        const TButtType& def = Table[static_cast<size_t>(n)];
        TLedButton* button = Make(OpsPanel);
        button->Background(Pictures[static_cast<size_t>(def.Colour)]);
        button->move(def.Left, def.Top);
        button->SetLegend(def.Text1, def.Text2);
        button->SetFontCol(def.WhiteText ? Qt::white : Qt::black);
        button->Tag = def.Command;
        connect(button, &QAbstractButton::pressed, this,
                [this, button, n]() { OpButtMouseDown(*button, n); });
        // The button keeps the mouse while it is held, so a release outside it still ends a jog.
        connect(button, &QAbstractButton::released, this, [this, button]() { OpButtMouseUp(*button); });
        OpsButtons[static_cast<size_t>(n)] = button;
        button->show();
    }
}

// Gives null for a number outside the table, so that callers can pass over an LED their panel does
// not have.
TLedButton* TFanucScreen::OpsButton(int32_t KeyNumber) const {
    return KeyNumber >= 0 && KeyNumber < static_cast<int32_t>(OpsButtons.size())
               ? OpsButtons[static_cast<size_t>(KeyNumber)]
               : nullptr;
}

// Reads two codes per key, plain and shifted, from the INI file. An absent or non-numeric entry
// becomes -1, which HandleKeyDown ignores. Without NetUtil the list stays as it was.
void TFanucScreen::ReadKeyMap() {
    if (NetUtil == nullptr) return;
    TDIniFile ini(NetUtil->ProgramFileExeIni());
    for (int32_t key = 0; key < FanucKeyCount; ++key) {
        std::string code, shift;
        ini.ReadStrings("Button Map", std::to_string(key), code, 0, "-1");
        ini.ReadStrings("Button Map", std::to_string(key), shift, 1, "-1");
        KeyList[static_cast<size_t>(key)] =
            TFanucKeyCodes{vcl::StrToIntDef(vcl::Trim(code), -1), vcl::StrToIntDef(vcl::Trim(shift), -1)};
    }
}

// ---- Called by the core ---------------------------------------------------------------------------

void TFanucScreen::Initialise() {
    // Makes the first OFFSET press from another page open the work shift page.
    LastOffsetDisplay = mdWShift;
    FInput->Initialise();
    GenerateOpsPanel();
    // ForceOpsButton speaks to the core alone, so the increment type and its LEDs are set
    // separately below.
    ForceOpsButton(1038);
    IncType = itHIGH;
    IncrementLeds();
    FeedNewPos(this, 100);
    FPanel->RequestModeUpdate(this);
    FPanel->RequestPositionUpdate(this);
    vcl::ProcessMessages();
    OutputBtnClick(0);
    Timer1->SetEnabled(true);
}

// The last position is kept in millimetres, so new units need new text but no conversion of what
// is stored. A page that is not open now receives the units when it is made.
void TFanucScreen::SetUnits(TUnits Units) {
    FUnits = Units;
    if (OffsetPage) OffsetPage->SetUnits(Units);
    if (WShiftPage) WShiftPage->SetUnits(Units);
    if (SystemPage) SystemPage->SetUnits(Units);
    ShowReadouts();
    RequestPositionUpdate();
}

void TFanucScreen::UpdateToolOffsets() {
    if (OffsetPage) OffsetPage->UpdateDisplay();
}

void TFanucScreen::UpdateWorkOffsets() {
    if (WShiftPage) WShiftPage->UpdateDisplay();
}

// Only stores the message; Timer1Timer shows it at its next tick and lets it flash until a key
// calls ClearError.
void TFanucScreen::NotifyErrorMsg(void*, const std::string& Message) {
    FErrorMessage = Message;
}

void TFanucScreen::OutputBtnClick(int32_t Index) {
    FGraphics->OutputBtnClick(Index);
}

void TFanucScreen::RequestPositionUpdate() {
    FPanel->RequestPositionUpdate(this);
}

void TFanucScreen::LeaveEndedRun(TMachineMode Mode) {
    // A run that ended at M30 has rewound the program behind the block highlight, which stays on the
    // last block while AUTO (or MDI) lasts. Leaving that mode takes the highlight back to the head
    // too: MEM starts from the highlighted block (or from the cursor placed in EDIT), and from the
    // last block it would end at once without a move.
    const bool running = CurrentMode == modeAuto || CurrentMode == modeMDI;
    // Before the first report CurrentMode has no meaning, which is why ModeKnown is tested first.
    if (ModeKnown && running && Mode != CurrentMode && FInput->RewoundBehindHighlight()) FInput->FullRewind();
}

// Follows a mode reported by the core. The same mode may be reported again, and the changed flag
// keeps such a repeat from switching the page or rewriting the status.
void TFanucScreen::MachineModeChanged(TMachineMode Mode) {
    // Compares the new mode with CurrentMode, which must still hold the mode being left, so this
    // comes before everything else.
    LeaveEndedRun(Mode);
    FInput->MDIMode = false;
    const bool changed = !ModeKnown || Mode != CurrentMode;
    bool known = true;
    switch (Mode) {
    case modeHome:
        HideToGo->show();
        if (changed) SetStatDisplay(sdRef);
        break;
    case modeJog:
        HideToGo->show();
        if (changed) {
            FeedNewPos(this, KnobValue);
            SetStatDisplay(sdJog);
        }
        break;
    case modeAuto:
        FMemory->SetMDICurrent(false);
        if (MainDisplayType == mdProg) {
            SetBottomButtons(m_ProgCheck);
            HideToGo->hide();
        }
        // sdMem also takes the start line from the editor's cursor, so a repeated report in the
        // middle of a run must not get here.
        if (changed) SetStatDisplay(sdMem);
        break;
    case modeMDI:
        FInput->MDIMode = true;
        if (changed) {
            SetStatDisplay(sdMdi);
            // SetMainDisplay still sees the old CurrentMode and the old MDICurrent. The lines
            // below therefore choose the editor, menu and title again, and close the check display
            // that it may have opened on the way from AUTO.
            SetMainDisplay(mdProg);
            HideToGo->show();
            FMemory->SetMDICurrent(true);
            SmallReadout->hide();
            ShowCharacterScreens(true);
            SetBottomButtons(M_PRGDIR);
            CheckDisplayMode = false;
            SetCheckDisplay(false);
            SetText(TopLabel, "MDI");
            BigReadout->hide();
        }
        break;
    case modeEdit:
        // Comes ahead of SetMainDisplay, which picks the visible editor and the title by this
        // flag.
        FMemory->SetMDICurrent(false);
        if (changed) {
            SetStatDisplay(sdEdit);
            SetMainDisplay(mdProg);
        }
        break;
    case modeIncJog:
        if (changed) {
            FeedNewPos(this, KnobValue);
            SetStatDisplay(sdJog);
        }
        break;
    default:
        // A mode not listed leaves CurrentMode as it was, and SetModeLeds below then puts out all
        // the mode LEDs.
        known = false;
        break;
    }
    if (known) {
        CurrentMode = Mode;
        ModeKnown = true;
    }
    SetModeLeds(Mode);
    FMemory->FanucEditor->SetMode(Mode == modeEdit ? mEdit : mAuto);
    if (MainDisplayType == mdProg && !MainDisplayActive) ShowCharacterScreens(true);
}

// Increment jog lights both the JOG and the INC LED; the other modes light one each. LEDs without
// a button are skipped.
void TFanucScreen::SetModeLeds(TMachineMode Mode) {
    const std::pair<int32_t, bool> leds[] = {
        {Leds.AUTLED, Mode == modeAuto},   {Leds.EDILED, Mode == modeEdit},
        {Leds.HOMELED, Mode == modeHome},  {Leds.JOGLED, Mode == modeJog || Mode == modeIncJog},
        {Leds.INCLED, Mode == modeIncJog}, {Leds.MDILED, Mode == modeMDI}};
    for (const auto& [led, on] : leds)
        if (TLedButton* b = OpsButton(led)) b->SetLedStatus(on);
}

// Follows the cycle states and recognises the end of a run by the sequence running, stopped,
// rewind. Running, stopped, stopped, rewind counts as well: the repeated stop does not shift the
// history, so PreviousCycleState is still csRunning when the rewind arrives.
void TFanucScreen::SetCycleState(TCycleState State) {
    const bool rewindAfterRun =
        PreviousCycleState == csRunning && FCycleState == csStopped && State == csRewind;
    // The states move on first: the rewind below reports its own state change back here. A state
    // reported again (the core tells a stop more than once) is no new state.
    if (State != FCycleState) {
        PreviousCycleState = FCycleState;
        FCycleState = State;
    }
    // A report that comes back from inside FOpsCommand finds FCycleState at csRewind, so its own
    // rewindAfterRun is false and this block does not call itself again.
    if (rewindAfterRun) {
        FlashAxis = fNone;
        if (FOpsCommand) FOpsCommand(this, 1028);
        FMemory->CurrentScreen().Rewind();
    }
    switch (State) {
    case csRunning:
        SetStatDisplay(sdStrt);
        // The MDI editor goes to mAuto for the run and back to mEdit at a stop; a pause leaves it
        // in mAuto.
        FMemory->FanucMDIEditor->SetMode(mAuto);
        break;
    case csStopped:
        SetStatDisplay(sdStop);
        FMemory->FanucMDIEditor->SetMode(mEdit);
        break;
    case csPaused:
        SetStatDisplay(sdHold);
        break;
    default:
        break;
    }
}

std::string TFanucScreen::Num(double ValueMm) const {
    return FloatToStrU(ValueMm, FUnits);
}

void TFanucScreen::MachPosChanged(const TMachinePosition& Position) {
    LastPosition = Position;
    CurrentMachPos = Position.MachPos;
    // The offset pages hold their own copy of the position, so open ones are told as well.
    if (WShiftPage) WShiftPage->MachPos = CurrentMachPos;
    if (OffsetPage) OffsetPage->MachPos = CurrentMachPos;
    ShowReadouts();
}

// Rewrites the values from LastPosition, so it can be called without a new report from the core.
// It fills only the fields of the current form and of panels in view; a caller that brings up a
// panel must show it first and then call this, or old numbers remain.
void TFanucScreen::ShowReadouts() {
    const TMachinePosition& p = LastPosition;
    // Relative values are the machine position less the origins that SetUVWValue sets: machine X
    // 120 with FUPos at 100 reads 20.
    Rel = TXYZPos{CurrentMachPos.X - FUPos, CurrentMachPos.Y - FVPos, CurrentMachPos.Z - FWPos,
                  CurrentMachPos.IV};
    auto three = [](const TXYZPos& v) { return std::array<double, 3>{v.X, v.Y, v.Z}; };
    const auto rel = three(Rel), abs = three(p.AbsPos), mach = three(p.MachPos), togo = three(p.ToGo);
    for (size_t i = 0; i < 3; ++i) {
        if (PosDisplay == pdAbs) SetText(BigValue[i], Num(abs[i]));
        if (PosDisplay == pdRel) SetText(BigValue[i], Num(rel[i]));
        if (PosDisplay == pdAll) {
            SetText(AllValue[0][i], Num(mach[i]));
            SetText(AllValue[1][i], Num(rel[i]));
            SetText(AllValue[2][i], Num(abs[i]));
            SetText(AllValue[3][i], Num(togo[i]));
        }
        // isVisibleTo asks whether the panel would be seen if DisplayPanel were, so the test also
        // works before the window is shown.
        if (SmallReadout->isVisibleTo(DisplayPanel)) SetText(SmallValue[i], Num(rel[i]));
        if (ProgramCheck->isVisibleTo(DisplayPanel)) {
            SetText(CheckValue[i], Num(ProgCheckModeREL ? rel[i] : abs[i]));
            SetText(CheckToGo[i], Num(togo[i]));
        }
    }
}

// ---- Pages ----------------------------------------------------------------------------------------

void TFanucScreen::FreePages() {
    // A QPointer turns null when its object is deleted, and deleting null does nothing, so this
    // may run with no page open.
    delete SystemPage.data();
    // Kept pages remain children of MainDisplayPanel, which deletes them when it goes itself.
    if (FKeepPages) {
        for (QWidget* page :
             {static_cast<QWidget*>(OffsetPage.data()), static_cast<QWidget*>(WShiftPage.data())})
            if (page) page->hide();
        return;
    }
    delete OffsetPage.data();
    delete WShiftPage.data();
}

// Brings up the area for form pages. MainDisplayActive tells MachineModeChanged not to put a
// character screen over it.
void TFanucScreen::TurnPageAreaOn() {
    MainDisplayPanel->show();
    MainDisplayPanel->raise();
    MainDisplayActive = true;
    ShowCharacterScreens(false);
    BigReadout->hide();
}

// Shows either the program editor or the MDI editor, never both; the memory's MDICurrent decides.
// The panel is raised because another one in the same place may lie over it.
void TFanucScreen::ShowCharacterScreens(bool Show) {
    const bool mdi = FMemory->MDICurrent();
    FMemory->FanucEditor->SetVisible(Show && !mdi);
    FMemory->FanucMDIEditor->SetVisible(Show && mdi);
    if (Show) (mdi ? FanucMDIPanel : FanucEditorPanel)->raise();
}

// Opens an offset page, making it on first use and reusing one that FreePages kept. Without data
// it gives a message and makes no page, although SetMainDisplay still records the page type, so
// users of OffsetPage and WShiftPage must test the pointer.
template <class TPage, class TData>
void TFanucScreen::OpenPage(QPointer<TPage>& Page, const char* Title, TData* Data, TModeType Menu) {
    SmallReadout->show();
    if (Data == nullptr) {
        vcl::ShowMessage(NoOffsetsMessage);
        return;
    }
    TurnPageAreaOn();
    SetText(TopLabel, Title);
    if (!Page) {
        Page = new TPage(MainDisplayPanel);
        Page->setGeometry(MainDisplayPanel->rect());
        Page->FErrorNotify = [this](void* sender, const std::string& message) {
            NotifyErrorMsg(sender, message);
        };
        // Comes before PageCreated, so that call receives a page that already has its data and
        // units.
        Page->Initialise(Data, FUnits);
        PageCreated(Page);
    }
    // A page just made has had no report from MachPosChanged, so it gets the position here.
    Page->MachPos = CurrentMachPos;
    Page->show();
    Page->raise();
    Page->UpdateDisplay();
    SetBottomButtons(Menu);
}

// Changes the page: the old one is hidden or freed first, then the requested one is opened with
// its menu. MainDisplayType moves on at the end, or a little earlier for the system page, so
// methods called before that still find the old page in it.
void TFanucScreen::SetMainDisplay(TMainType Page) {
    const TMainType previous = MainDisplayType;
    MainDisplayActive = false;
    MainDisplayPanel->hide();
    HelpPanel->hide();
    unsetCursor();
    FreePages();
    ProgramCheck->hide();
    switch (Page) {
    case mdOffset:
        OpenPage(OffsetPage, "OFFSET", FMachineTooling, M_Offsets);
        break;
    case mdPos:
        ShowCharacterScreens(false);
        SmallReadout->hide();
        SetPosDisplay(PosDisplay);
        break;
    case mdProg:
        SmallReadout->hide();
        ShowCharacterScreens(true);
        if (CurrentMode == modeAuto && ModeKnown) {
            // If the check display is on, SetCheckDisplay below replaces this menu with
            // M_CheckType.
            SetBottomButtons(m_ProgCheck);
            // In AUTO a second PROG press, with the program already on show, switches between the
            // plain program and the program check. Coming from another page brings back the last
            // choice.
            if (previous == mdProg) CheckDisplayMode = !CheckDisplayMode;
            SetCheckDisplay(CheckDisplayMode);
        } else {
            SetBottomButtons(M_PRGDIR);
            SetCheckDisplay(false);
        }
        SetText(TopLabel, FMemory->MDICurrent() ? "MDI" : "PROGRAM");
        BigReadout->hide();
        break;
    case mdWShift:
        OpenPage(WShiftPage, "WORK SHIFT", FWorkOffset, M_OffsetMeasure);
        break;
    case mdHelp:
        setCursor(Qt::WhatsThisCursor);
        SetText(TopLabel, "HELP SYSTEM");
        HelpPanel->show();
        HelpPanel->raise();
        break;
    case mdSystem:
        SmallReadout->hide();
        TurnPageAreaOn();
        SystemPage = new TFanucSystemForm(MainDisplayPanel);
        SystemPage->setGeometry(MainDisplayPanel->rect());
        SystemPage->Initialise(FUnits);
        SystemPage->show();
        SetBottomButtons(M_System);
        MainDisplayType = Page;
        SetSysDisplay(sdParam);
        break;
    // Nothing to open here: the GRAPH key sets mdGraph itself and calls ShowGraphics.
    case mdGraph:
        break;
    }
    MainDisplayType = Page;
    // Panels that have just come into view may hold old numbers, as ShowReadouts skips hidden
    // ones.
    ShowReadouts();
}

void TFanucScreen::SetPosDisplay(TPosDisplay Kind) {
    PosDisplay = Kind;
    const char* axes[] = {"X", "Y", "Z"};
    switch (Kind) {
    case pdAbs:
    case pdRel:
        SetBottomButtons(Kind == pdAbs ? M_PosAbs : M_Pos);
        // Must follow SetBottomButtons, which puts out all five highlights.
        HighLightSoftKey(Kind == pdAbs ? 1 : 2, true);
        for (size_t i = 0; i < 3; ++i)
            SetText(BigCaption[i], axes[i]);
        SetText(TopLabel, Kind == pdAbs ? "ACTUAL POSITION (ABSOLUTE)" : "ACTUAL POSITION (RELATIVE)");
        BigReadout->show();
        BigReadout->raise();
        AllReadout->hide();
        break;
    case pdAll:
        SetBottomButtons(M_Pos);
        HighLightSoftKey(3, true);
        SetText(TopLabel, "ACTUAL POSITION (ALL)");
        BigReadout->show();
        BigReadout->raise();
        AllReadout->show();
        break;
    case pdNone:
        BigReadout->hide();
        AllReadout->hide();
        break;
    }
    // Fills the new form from the last position at once; the request after it asks for a fresh
    // one.
    ShowReadouts();
    RequestPositionUpdate();
}

void TFanucScreen::SetSysDisplay(TSysDisplay Kind) {
    SysDisplay = Kind;
    if (!SystemPage) return;
    switch (Kind) {
    case sdParam:
        SetText(TopLabel, "PARAMETER (SETTING)");
        SystemPage->ShowParams();
        break;
    case sdDiag:
        SetText(TopLabel, "DIAGNOSIS");
        SystemPage->ShowDiags();
        break;
    case sdPMC:
        SetText(TopLabel, "PMC (LADDER)");
        SystemPage->ShowPMC();
        break;
    }
}

// Switching the check display on also sets its menu; switching it off leaves the menu alone, so a
// caller must have set the one it wants.
void TFanucScreen::SetCheckDisplay(bool On) {
    if (On) {
        ShowCheckCaptions();
        ProgramCheck->show();
        ProgramCheck->raise();
        SetBottomButtons(M_CheckType);
        HighLightSoftKey(ProgCheckModeREL ? 2 : 1, true);
        FMemory->FanucEditor->SetSize(s4Row);
    } else {
        ProgramCheck->hide();
        FMemory->FanucEditor->SetSize(s11Row);
    }
    ShowReadouts();
}

void TFanucScreen::ShowCheckCaptions() {
    SetText(CheckTitle, ProgCheckModeREL ? "(RELATIVE)" : "(ABSOLUTE)");
    const char* captions[2][3] = {{"X", "Y", "Z"}, {"U", "V", "W"}};
    for (size_t i = 0; i < 3; ++i)
        SetText(CheckCaption[i], captions[ProgCheckModeREL ? 1 : 0][i]);
}

void TFanucScreen::SetStatDisplay(TStatDisplay Request) {
    ShowStatus(Request, false);
}

// Writes one status request into the five fields, which are numbered from 1. Fields 3 and 4 are
// reset on every call, so texts such as MTN, FIN or the reset sign last until the next request,
// while fields 1, 2 and 5 keep theirs until they are written or cleared.
void TFanucScreen::ShowStatus(TStatDisplay Request, bool Variant0M) {
    auto set = [this](int field, const char* text) {
        SetText(StatDisp[static_cast<size_t>(field - 1)], text);
    };
    // The 21i marks empty fields with asterisks, the 0M leaves them blank.
    const char* cleared[] = {"****", "****", "*** ", "***", ""};
    if (Variant0M)
        for (const char*& text : cleared)
            text = "";
    set(3, Variant0M ? "" : "*** ");
    set(4, Variant0M ? "" : "*** ");
    switch (Request) {
    case sdEdit:
        set(1, "EDIT");
        if (Variant0M) ClearEditLine();
        break;
    case sdMem:
        set(1, "MEM");
        FMemory->FanucEditor->SetMode(mAuto);
        FMemory->CurrentLineNumber = FMemory->FanucEditor->GetLineIndex();
        FInput->HighlightedLine = FMemory->CurrentLineNumber;
        break;
    case sdMdi:
        set(1, "MDI");
        // The MDI counter follows the cursor of the MDI editor in the same way.
        FMemory->CurrentMDILine = FMemory->FanucMDIEditor->GetLineIndex();
        if (Variant0M) ClearEditLine();
        break;
    case sdJog:
        set(1, "JOG");
        break;
    case sdRef:
        set(1, Variant0M ? "ZRN" : "REF");
        break;
    case sdStrt:
        set(2, "STRT");
        break;
    case sdStop:
        set(2, "STOP");
        break;
    case sdHold:
        set(2, "HOLD");
        break;
    case sdInc:
        set(2, "INC");
        break;
    case sdMtn:
        set(3, "MTN ");
        break;
    case sdDwl:
        set(3, "DWL ");
        break;
    // The sign spans two neighbouring fields: "--EM" and "G--" read together as --EMG--. The reset
    // sign below is split likewise.
    case sdEmg:
        set(3, "--EM");
        set(4, "G--");
        break;
    case sdReset:
        set(3, "-RES");
        set(4, "ET-");
        break;
    case sdFin:
        set(4, "FIN");
        break;
    case sdAlm:
        set(5, "ALM");
        break;
    case sdBat:
        set(5, "BAT");
        break;
    case sdClear:
        for (int field = 1; field <= 5; ++field)
            set(field, cleared[field - 1]);
        break;
    // This needs the five values to be consecutive: sdClear3 gives field 2, and so field 3 gets
    // cleared[2].
    default: {
        // sdClear1 .. sdClear5 clear their own field.
        const int field = Request - sdClear1;
        set(field + 1, cleared[field]);
        break;
    }
    }
}

// ---- Soft keys ------------------------------------------------------------------------------------

void TFanucScreen::HighLightSoftKey(int32_t Key, bool On) {
    // Captions are counted from 1 here; other numbers are ignored.
    if (Key >= 1 && Key <= 5) SetFanucInverted(SoftKey[static_cast<size_t>(Key - 1)], On);
}

const char* const* TFanucScreen::SoftKeyCaptions(TModeType Menu) const {
    return FindMenuCaptions(MenuTable, Menu);
}

void TFanucScreen::SetBottomButtons(TModeType Menu) {
    for (int k = 1; k <= 5; ++k)
        HighLightSoftKey(k, false);
    const char* const* captions = SoftKeyCaptions(Menu);
    // A menu without captions, such as M_CEXT, leaves both the captions and CurrentMenu in place,
    // so the buttons go on doing what they are labelled with. The highlights are already out by
    // then.
    if (captions == nullptr) return;
    for (size_t k = 0; k < 5; ++k)
        SoftKey[k]->setText(QString::fromUtf8(captions[k]));
    CurrentMenu = Menu;
}

void TFanucScreen::SoftButtonClick(int32_t Tag) {
    if (MainDisplayType == mdHelp) {
        MHelp(Tag);
        return;
    }
    MenuAction(CurrentMenu, Tag);
}

// Carries out one soft button. Tag 1 is the left arrow, 7 the right arrow, and 2 to 6 are captions
// 1 to 5: in M_File, Tag 4 is the third caption, PUNCH, and saves the program. Menu is a copy, so
// a case may change CurrentMenu without disturbing the tests that follow.
void TFanucScreen::MenuAction(TModeType Menu, int32_t Tag) {
    const bool autoMode = ModeKnown && CurrentMode == modeAuto;
    switch (Menu) {
    case M_PRGDIR:
        if (Tag == 3) FInput->LoadNotify();
        if (Tag == 6) SetBottomButtons(M_Search);
        break;
    case M_Search:
        if (Tag == 1) SetBottomButtons(autoMode ? m_ProgCheck : M_PRGDIR);
        if (Tag == 3) FInput->LoadNotify();
        if (Tag == 4 || Tag == 5) SearchProgram(Tag == 4);
        if (Tag == 6) FInput->FullRewind();
        if (Tag == 7) SetBottomButtons(M_File);
        break;
    case M_File:
        if (Tag == 1) SetBottomButtons(M_Search);
        if (Tag == 3) FInput->LoadNotify();
        if (Tag == 4) FInput->SaveNotify();
        if (Tag == 5) FInput->New();
        if (Tag == 7) SetBottomButtons(M_CEXT);
        break;
    case M_Pos:
    case M_PosAbs:
        // Tags 2, 3 and 4 become 0, 1 and 2, so TPosDisplay must list its values in the order of
        // the captions.
        if (Tag >= 2 && Tag <= 4) SetPosDisplay(static_cast<TPosDisplay>(Tag - 2));
        if (Tag == 6 && Menu == M_Pos) SetBottomButtons(M_PresetAll);
        break;
    case M_Preset:
        if (Tag == 1) SetBottomButtons(M_Pos);
        if (Tag == 2) SetUVWValue(true);
        if (Tag == 3) SetUVWValue(false);
        break;
    case M_Offsets:
        OffsetPagesAction(Tag);
        if (Tag == 6) SetBottomButtons(M_OffsetMeasure);
        if (Tag == 7) SetBottomButtons(M_WSHIFT);
        break;
    case M_PresetAll:
        if (Tag == 1) SetBottomButtons(M_Pos);
        if (Tag == 4) {
            // With fAll the call below makes all three relative axes read zero at once.
            FlashAxis = fAll;
            SetUVWValue(false);
        }
        if (Tag == 6) {
            if (FlashAxis == fNone)
                SetBottomButtons(M_PresetAll);
            else
                SetUVWValue(false);
        }
        break;
    case M_WSHIFT:
        RequestPositionUpdate();
        if (Tag == 3) SetMainDisplay(mdWShift);
        if (Tag == 7) SetBottomButtons(M_Offsets);
        break;
    case M_OffsetMeasure:
        if (Tag == 1) SetBottomButtons(M_Offsets);
        if (Tag == 3) SetDatumPos();
        // +INPUT and INPUT send the same typed text under two codes, FanucBut_ALTER and 29, by
        // which the page can tell them apart.
        if (Tag == 5) SendToMain(FanucBut_ALTER, GetEditLine());
        if (Tag == 6) SendToMain(29, GetEditLine());
        break;
    case m_ProgCheck:
        if (Tag == 2 || Tag == 3) {
            CheckDisplayMode = Tag == 3;
            SetCheckDisplay(CheckDisplayMode);
        }
        if (Tag == 6) SetBottomButtons(M_Search);
        break;
    case M_CheckType:
        if (Tag == 1) SetBottomButtons(m_ProgCheck);
        if (Tag == 2 || Tag == 3) {
            ProgCheckModeREL = Tag == 3;
            ShowCheckCaptions();
            // The menu itself stays, so the highlight is moved by hand instead of through
            // SetBottomButtons.
            for (int k = 1; k <= 5; ++k)
                HighLightSoftKey(k, false);
            HighLightSoftKey(ProgCheckModeREL ? 2 : 1, true);
            ShowReadouts();
            RequestPositionUpdate();
        }
        if (Tag == 6) SetBottomButtons(M_Search);
        break;
    case M_System:
        if (Tag >= 2 && Tag <= 4) SetSysDisplay(static_cast<TSysDisplay>(Tag - 2));
        break;
    default:
        break;
    }
}

// Sets the origin of the relative readout for the axis in FlashAxis. Preset makes the axis read
// the typed value: at machine position 120, typing 20 stores 120 - 20 = 100. Otherwise the origin
// becomes the machine position and the axis reads 0; fAll does this for all three, and with no
// axis chosen the menu is shown instead.
void TFanucScreen::SetUVWValue(bool Preset) {
    double* origins[] = {&FUPos, &FVPos, &FWPos};
    const double machine[] = {CurrentMachPos.X, CurrentMachPos.Y, CurrentMachPos.Z};
    if (Preset) {
        // FlashAxis doubles as an array index, so the axes must have the values 0, 1 and 2, and
        // fNone and fAll must be greater.
        if (FlashAxis <= fZ) {
            // The key-in value is in the units on show.
            const double value = StrToFloatU(StrToValidNumber(GetEditLine()), FUnits);
            *origins[FlashAxis] = machine[FlashAxis] - value;
            FlashAxis = fNone;
        } else {
            NotifyErrorMsg(this, "FORMAT ERROR");
        }
    } else if (FlashAxis == fNone) {
        SetBottomButtons(M_PresetAll);
    } else {
        for (int a = 0; a < 3; ++a)
            if (FlashAxis == fAll || FlashAxis == a) *origins[a] = machine[a];
        FlashAxis = fNone;
    }
    if (FlashAxis == fNone) ClearEditLine();
    ShowReadouts();
    RequestPositionUpdate();
}

// Sets a datum for one axis from the work shift page. In metric units "X10" gives axis 0 and the
// value -10; with no axis letter the axis comes from the selected cell and the value stays 0,
// whatever number was typed.
void TFanucScreen::SetDatumPos() {
    if (!WShiftPage || MainDisplayType != mdWShift) return;
    const std::string text = vcl::UpperCase(GetEditLine());
    int32_t axis = -1;
    // X is tested last, so it wins when several axis letters were typed.
    if (text.find('Z') != std::string::npos) axis = 2;
    if (text.find('Y') != std::string::npos) axis = 1;
    if (text.find('X') != std::string::npos) axis = 0;
    double value = 0;
    // The cells are taken as groups of three in the order X, Y, Z: cell 7 gives 7 % 3 = 1, the Y
    // axis.
    if (axis < 0)
        axis = WShiftPage->CurrentSelected % 3;
    else
        value = -StrToFloatU(StrToValidNumber(text), FUnits);
    double result = 0;
    if (FOnDatumNotify) FOnDatumNotify(axis, value, true, result);
    ClearEditLine();
    // Tested again, because the callback may have led to the page being closed.
    if (WShiftPage) WShiftPage->UpdateDisplay();
}

// ---- Reset, timer, E-stop -------------------------------------------------------------------------

void TFanucScreen::DoReset() {
    FlashAxis = fNone;
    SetStatDisplay(sdReset);
    ForceOpsButton(1028);
    ForceOpsButton(1032);
    // Puts the screen and the line counters back to the start together. The typed text is not
    // touched by a reset.
    FInput->FullRewind();
}

void TFanucScreen::Timer1Timer() {
    // Off while the handler runs, so that ticks cannot overlap; the interval starts afresh when it
    // is switched on at the end.
    Timer1->SetEnabled(false);
    Flasher = !Flasher;
    SetText(TimeLabel, QTime::currentTime().toString("HH:mm:ss").toStdString());
    // The start LED is steady during a run and flashes during a pause.
    if (TLedButton* start = OpsButton(Leds.STRTLED))
        start->SetLedStatus(FCycleState == csRunning || (FCycleState == csPaused && Flasher));
    if (TLedButton* stop = OpsButton(Leds.STOPLED))
        stop->SetLedStatus(FCycleState == csStopped || FCycleState == csRewind);
    // Repeated at every tick while the stop is in, because other status requests reset fields 3
    // and 4.
    if (FPanel->Estop()) SetStatDisplay(sdEmg);
    if (!FErrorMessage.empty()) {
        ErrorLabel->show();
        SetText(ErrorLabel, Flasher ? FErrorMessage : std::string());
    }
    FlashCaptions();
    Timer1->SetEnabled(true);
}

void TFanucScreen::FlashCaptions() {
    for (int a = 0; a < 3; ++a) {
        // A single chosen axis flashes alone; with fNone or fAll the three captions stay visible.
        const bool shown = FlashAxis == fAll || FlashAxis == fNone || FlashAxis != a || Flasher;
        SmallCaption[static_cast<size_t>(a)]->setVisible(shown);
        BigCaption[static_cast<size_t>(a)]->setVisible(shown);
    }
}

void TFanucScreen::EstopImageClick() {
    if (MainDisplayType == mdHelp) {
        DoContextHelp(EstopImage, 1001);
        return;
    }
    // Read before the flip. EstopIn is true while the button is drawn released, so a click that
    // takes it from false to true lets the button out and resets the control.
    const bool releasing = !EstopIn;
    EstopIn = !EstopIn;
    EstopImage->setPixmap(QPixmap::fromImage(EstopPicture(EstopIn)));
    if (releasing) DoReset();
}

// ---- Keypad ---------------------------------------------------------------------------------------

void TFanucScreen::HandleKeyDown(int32_t KeyNumber) {
    if (KeyNumber < 0 || KeyNumber >= FanucKeyCount) return;
    const TFanucKeyCodes& codes = KeyList[static_cast<size_t>(KeyNumber)];
    // A pending shift selects the second code. It is not used up here: a typed character, a
    // backspace over text or a second shift clears it.
    const int32_t code = Shifted ? codes.ShiftValue : codes.KeyValue;
    ClearError();
    // A key the map leaves out does nothing.
    if (code < 0) return;
    KeyCodeAction(code, The_buttons[static_cast<size_t>(KeyNumber)]);
}

// Carries out a code from the key map. Codes handled in the switch are the control's own keys,
// such as 24 for POS and 43 for RESET; the rest are virtual key codes and go on to FormKeyDown.
// The button only serves to place the help popup.
void TFanucScreen::KeyCodeAction(int32_t code, QWidget* button) {
    // In help mode a key explains itself instead of acting. 42 passes, so that HELP can leave the
    // mode again.
    if (MainDisplayType == mdHelp && code != 0 && code != 42) {
        DoContextHelp(button, code);
        return;
    }
    if (FanucPageOrCursorKey(code)) {
        SendToMain(code, std::string());
        return;
    }
    auto hideGraph = [this]() { FGraphics->HideGraphics(); };
    switch (code) {
    case 0:
    case 31:
        break;
    case 24:
        NextPosDisplay();
        break;
    case 25:
        hideGraph();
        SetMainDisplay(mdProg);
        break;
    case 26:
        hideGraph();
        // OFFSET switches between its two pages, and LastOffsetDisplay remembers which one to open
        // when the key is pressed from elsewhere.
        if (MainDisplayType == mdOffset) {
            LastOffsetDisplay = mdWShift;
            SetMainDisplay(mdWShift);
        } else if (MainDisplayType == mdWShift) {
            LastOffsetDisplay = mdOffset;
            SetMainDisplay(mdOffset);
        } else {
            SetMainDisplay(LastOffsetDisplay);
        }
        break;
    case 30:
        hideGraph();
        // Pressed again on its own page, SYSTEM steps from parameters to diagnosis to PMC and
        // round to parameters.
        if (MainDisplayType == mdSystem)
            SetSysDisplay(SysDisplay == sdParam ? sdDiag : SysDisplay == sdDiag ? sdPMC : sdParam);
        else
            SetMainDisplay(mdSystem);
        break;
    case 42:
        ToggleHelp();
        break;
    case 43:
        DoReset();
        break;
    case FanucBut_GRAPH:
        // Set directly, without SetMainDisplay, so the page behind the graphics is not closed.
        // While it lasts SendToMain drops what it is given.
        MainDisplayType = mdGraph;
        FGraphics->ShowGraphics();
        break;
    case FanucBut_ALTER:
    case FanucBut_INSERT:
        SendToMain(code, GetEditLine());
        break;
    default: {
        // Character keys go straight to this window's key handling, never to another window.
        uint16_t key = static_cast<uint16_t>(code);
        FormKeyDown(key, FanucVirtualKeyChar(code));
        break;
    }
    }
    // Comes after the switch, so the axis letter is already in the key-in line when its caption
    // starts to flash. Letters from the PC keyboard go to FormKeyDown directly and choose no axis.
    FlashPresetAxis(code);
}

// The text must be emptied too, or the next timer tick would bring the label back.
void TFanucScreen::ClearError() {
    ErrorLabel->hide();
    FErrorMessage.clear();
}

void TFanucScreen::ToggleHelp() {
    if (MainDisplayType == mdHelp) {
        SetMainDisplay(BeforeHelp);
    } else {
        BeforeHelp = MainDisplayType;
        SetMainDisplay(mdHelp);
    }
}

void TFanucScreen::NextPosDisplay() {
    FGraphics->HideGraphics();
    // From another page POS brings back the last form; on the position page it steps from absolute
    // to relative to all.
    if (MainDisplayType == mdPos)
        SetPosDisplay(PosDisplay == pdAbs ? pdRel : PosDisplay == pdRel ? pdAll : pdAbs);
    else
        SetMainDisplay(mdPos);
}

void TFanucScreen::FlashPresetAxis(int32_t Code) {
    // Codes 88, 89 and 90 are the letters X, Y and Z and give axis 0, 1 and 2. The absolute form
    // is left out, as the origins do not affect it.
    if (MainDisplayType == mdPos && (PosDisplay == pdRel || PosDisplay == pdAll) && Code >= 88 &&
        Code <= 90) {
        FlashAxis = static_cast<TFlashAxis>(Code - 88);
        SetBottomButtons(M_Preset);
    }
}

void TFanucScreen::SearchProgram(bool Forward) {
    TFScreen& screen = FMemory->CurrentScreen();
    // The typed text serves as the search text for this one call. It stays on the key-in line, so
    // the search can be repeated.
    screen.FSearchStr = GetEditLine();
    screen.Search(Forward);
    screen.FSearchStr.clear();
}

void TFanucScreen::OffsetPagesAction(int32_t Tag) {
    RequestPositionUpdate();
    // A page already on show is left alone, since SetMainDisplay would close it and open it again.
    if (Tag == 2 && MainDisplayType != mdOffset) SetMainDisplay(mdOffset);
    if (Tag == 4 && MainDisplayType != mdWShift) SetMainDisplay(mdWShift);
}

void TFanucScreen::HandleKeyUp(int32_t) {
    FormKeyUp();
}

// Letting go of a key clears fields 3 and 4, so the reset sign stands for as long as the key is
// held.
void TFanucScreen::FormKeyUp() {
    SetStatDisplay(sdClear3);
    SetStatDisplay(sdClear4);
}

// Handles virtual key codes from the keypad and the PC keyboard alike. Editing and function keys
// act at once; the remaining ones end in TypeChar with the character the caller has worked out.
void TFanucScreen::FormKeyDown(uint16_t& Key, char32_t Char) {
    ClearError();
    if (FanucPageOrCursorKey(Key)) {
        SendToMain(Key, std::string());
        return;
    }
    switch (Key) {
    case 8:
        if (!FTyped.empty()) {
            FTyped.pop_back();
            Shifted = false;
        }
        Setcaret();
        break;
    case 13:
        // In the program Enter means INSERT, and SendToMain clears the line only if the editor
        // took the text. Elsewhere the line is cleared here, as SendToMain does nothing on pages
        // such as the position page.
        if (MainDisplayType == mdProg) {
            SendToMain(FanucBut_INSERT, GetEditLine());
        } else {
            FlashAxis = fNone;
            SendToMain(13, GetEditLine());
            ClearEditLine();
        }
        break;
    case 16:
        Shifted = !Shifted;
        Setcaret();
        break;
    case 27:
        SetStatDisplay(sdReset);
        ClearEditLine();
        break;
    case 29:
        FlashAxis = fNone;
        SendToMain(29, GetEditLine());
        break;
    case 45:
        SendToMain(FanucBut_INSERT, GetEditLine());
        break;
    case 46:
        SendToMain(46, std::string());
        break;
    case 59:
        TypeChar(';');
        break;
    case 108:
        TypeChar(',');
        break;
    // F1 acts as the HELP key.
    case 112:
        KeyCodeAction(42, The_buttons[FanucButHelp]);
        break;
    // F14 to F16 stand for POS, PROG and OFFSET: 126 gives code 24 + 1 = 25 and the button next to
    // POS.
    case 125:
    case 126:
    case 127:
        KeyCodeAction(24 + (Key - 125), The_buttons[static_cast<size_t>(FanucBut_POS + (Key - 125))]);
        break;
    default:
        // F17 to F23 press soft buttons 1 to 7: code 128 gives 128 - 127 = 1.
        if (Key >= 128 && Key <= 134)
            SoftButtonClick(Key - 127);
        else
            TypeChar(Char);
        break;
    }
}

// Adds one character to the key-in line in upper case. With a shift pending it looks up the key
// that carries the character and takes that key's second code. The shift is used up in any case,
// even when Char lies outside 14 to 127 and nothing is typed.
void TFanucScreen::TypeChar(char32_t Char) {
    if (Char > 13 && Char < 128) {
        char c = static_cast<char>(Char);
        if (Shifted) {
            // Virtual key codes of letters equal the capitals, so the character must be raised
            // before it is compared with KeyValue.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const TFanucKeyCodes& key : KeyList)
                if (key.KeyValue == c) {
                    // The shift code is a virtual key: its character is what is typed.
                    const char32_t shifted = FanucVirtualKeyChar(key.ShiftValue);
                    // If the map pairs O and P as 79 and 80, a shifted O gives 'p'. A code with no
                    // virtual key character is taken as the character itself: 35 gives 0 here and
                    // becomes '#'.
                    if (shifted != 0)
                        c = static_cast<char>(shifted);
                    else if (key.ShiftValue > 32 && key.ShiftValue < 127)
                        c = static_cast<char>(key.ShiftValue);
                    break;
                }
        }
        // Two places are kept for the ">" and the caret, so at most 40 - 2 = 38 characters are
        // taken and further ones are dropped.
        if (static_cast<int32_t>(FTyped.size()) < KeyInLength - 2)
            FTyped += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    Shifted = false;
    Setcaret();
}

// Passes a key or a finished entry to the page on show; other pages drop it. For the two offset
// pages the key-in line is emptied afterwards, even if the key was only a cursor key.
void TFanucScreen::SendToMain(int32_t Code, const std::string& Text) {
    switch (MainDisplayType) {
    case mdOffset:
        if (OffsetPage) OffsetPage->MyKeyPress(Code, Text);
        ClearEditLine();
        break;
    case mdProg:
        // Only an edit that the editor accepted is reported to the input. An accepted insert or
        // alter clears the key-in line; a refused one leaves the text for another try, and a
        // deletion leaves it as well.
        if (FMemory->EditKey(Code, Text) &&
            (Code == FanucKeyDelete || Code == FanucKeyAlter || Code == FanucKeyInsert)) {
            if (Code != FanucKeyDelete) ClearEditLine();
            FInput->EditInputChange();
        }
        break;
    case mdWShift:
        if (WShiftPage) WShiftPage->MyKeyPress(Code, Text);
        ClearEditLine();
        break;
    default:
        break;
    }
}

void TFanucScreen::ClearEditLine() {
    FTyped.clear();
    EditLine->setText(">_");
}

std::string TFanucScreen::GetEditLine() const {
    return FTyped;
}

void TFanucScreen::Setcaret() {
    // The caret shows "^" while a shift is pending and "_" otherwise.
    EditLine->setText(QString::fromStdString(">" + FTyped + (Shifted ? "^" : "_")));
    EditLine->setCursorPosition(EditLine->text().size());
    EditLine->deselect();
}

void TFanucScreen::DoContextHelp(QWidget* Control, int32_t Context) {
    // A key may have no button to point at, and then no help is shown.
    if (Control == nullptr) return;
    const QPoint at = Control->mapToGlobal(QPoint(0, 0));
    vcl::Application.HelpPopup(FHelpFile, Context, at.x(), at.y());
}

void TFanucScreen::MHelp(int32_t Tag) {
    if (Tag >= 1 && Tag <= 7) DoContextHelp(LickleButs[static_cast<size_t>(Tag - 1)], 1000);
}

// ---- Operator panel -------------------------------------------------------------------------------

void TFanucScreen::OpButtMouseDown(TLedButton& Button, int32_t) {
    const int32_t command = Button.Tag;
    if (MainDisplayType == mdHelp) {
        // The help topic of a panel button is its command plus 500: command 1034 opens topic 1534.
        DoContextHelp(&Button, command + 500);
        return;
    }
    Button.SetLedStatus(true);
    int32_t replacement = -1;
    if (ModeKnown && CurrentMode == modeHome) {
        // In home mode a jog button with an entry in HomeFor sends another command: 1004 lights
        // XPLED and sends 1017 in its place. Other buttons send their own command.
        if (const auto home = HomeFor(command)) {
            OpsButton(home->first)->SetLedStatus(true);
            replacement = home->second;
        }
    } else {
        // Outside home mode any press puts out the three axis LEDs.
        for (int32_t led : {Leds.XPLED, Leds.YPLED, Leds.ZPLED})
            OpsButton(led)->SetLedStatus(false);
    }
    // Put out before the core is told, so that LEDs set by the core's answer are not overwritten.
    // Command 999 leaves its LED lit.
    if (command != 999) Button.SetLedStatus(false);
    if (FOpsCommand) {
        if (replacement >= 0)
            FOpsCommand(this, replacement);
        else
            FOpsCommand(&Button, command);
    }
    // Commands 1034 to 1038 become increment types 0 to 4: 1036 gives 2, which lights INC100LED.
    if (command >= 1034 && command <= 1038) {
        IncType = static_cast<TIncType>(command - 1034);
        IncrementLeds();
    }
}

std::optional<std::pair<int32_t, int32_t>> TFanucScreen::HomeFor(int32_t Command) const {
    const std::pair<int32_t, std::pair<int32_t, int32_t>> homes[] = {
        {1004, {Leds.XPLED, 1017}}, {1006, {Leds.ZPLED, 1018}}, {1040, {Leds.YPLED, 1042}}};
    for (const auto& [jog, home] : homes)
        if (Command == jog) return home;
    return std::nullopt;
}

// The list follows the values of TIncType: the LED at that index is lit and the others go out.
void TFanucScreen::IncrementLeds() {
    const int32_t leds[] = {Leds.INC1LED, Leds.INC10LED, Leds.INC100LED, Leds.INC1KLED, Leds.INCHIGHLED};
    for (int32_t i = 0; i < 5; ++i)
        OpsButton(leds[i])->SetLedStatus(i == IncType);
}

void TFanucScreen::OpButtMouseUp(TLedButton&) {
    // Sent on every release, whichever button it was, so it also comes when no jog was started.
    if (FOpsCommandStop) FOpsCommandStop(this, 0);
}

void TFanucScreen::ForceOpsButton(int32_t Command) {
    if (FOpsCommand) FOpsCommand(this, Command);
}

// Called with a new percentage, and again with KnobValue when a jog mode begins, so that the
// setting is sent once more for that mode.
void TFanucScreen::FeedNewPos(void*, int32_t Percentage) {
    // The knob takes the percentage, so the feed requests carry what the label shows.
    KnobValue = Percentage;
    SetText(OverrideLabel, "OS" + std::to_string(Percentage) + "%");
    FPanel->FeedSpeedChange(1, KnobValue);
    FPanel->FeedSpeedChange(3, KnobValue);
}

// ---- Key preview ----------------------------------------------------------------------------------

bool TFanucScreen::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == EstopImage && Event->type() == QEvent::MouseButtonPress) {
        EstopImageClick();
        return true;
    }
    const QEvent::Type type = Event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMdiSubWindow::eventFilter(Watched, Event);
    // Qt offers a key to the window object before the widget; the cast drops the first, so the key
    // is handled once. isAncestorOf is false for a widget in another window, so a dialog over the
    // control keeps its keys.
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (widget == nullptr || !(widget == this || isAncestorOf(widget)))
        return QMdiSubWindow::eventFilter(Watched, Event);
    auto* keyEvent = static_cast<QKeyEvent*>(Event);
    if (type == QEvent::KeyRelease) {
        // A held key sends releases as it repeats; only the real one counts.
        if (!keyEvent->isAutoRepeat()) FormKeyUp();
        return true;
    }
    uint16_t key = vclui::VirtualKeyOf(*keyEvent);
    // Otherwise a held shift key would flip Shifted at every repeat.
    if (key == 16 && keyEvent->isAutoRepeat()) return true;
    FormKeyDown(key, vclui::KeyCharOf(*keyEvent));
    // Reporting the key as handled stops it from travelling up through the parent widgets, where
    // this filter would meet it again.
    return true;
}
