/*
 * Turns the shared 21i window into the 0M's and routes its input. The constructor swaps in the
 * 0M's source and panel, then builds the readouts, the keypad and the operator panel. A keypad
 * press becomes a code in GetButtonKey; characters land in the key-in line, while control codes go
 * through KeyAction, and SendToPage translates them for the current page. Keyboard keys enter at
 * FormKeyDown and are first decoded by the same key records. KeyIndex and LastKeyPressed carry the
 * letter cycling from press to press, and ClearEditLine resets them together with the line.
 */
#include "fanuc/FanucOMScreen.h"

#include "fanuc/FScreenLabels.h"
#include "fanuc/FanucButtons.h"
#include "fanuc/FanucMemory.h"
#include "fanuc/FanucOMButtons.h"
#include "fanuc/FanucOMControlPanel.h"
#include "fanuc/FanucOMInput.h"
#include "fanuc/FanucOffsets.h"
#include "fanuc/FanucWShift.h"
#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Colors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace om = fanucom;
using fanucom::BkGndColor;
using fanucom::BLHints;
using fanucom::ButtonSize;
using fanucom::idAdrs;
using fanucom::idAdrsNum;
using fanucom::idCtrl;
using fanucom::idNumAdrs;
using fanucom::KeyPlace;
using fanucom::TextColor;
using fanucom::The_buttonsCount;
using fanucom::TKeyPlace;

namespace {

const QColor Green(0x00, 0xFF, 0x00);

// The 0M's own soft-key captions; the other menus are the 21i's.
const TMenuCaptions OMMenus[] = {
    {M_Search, {"      ", "O SRH ", "SRH <-", "SRH ->", "REWIND"}},
    {M_Preset, {"PRESET", "OFFSET", "      ", "      ", "      "}},
    {M_Offsets, {"OFFSET", "      ", "W.SHFT", "      ", "      "}},
    {M_WSHIFT, {"OFFSET", "      ", "W.SHFT", "      ", "      "}},
    {M_OffsetMeasure, {"NO.SRH", "MEASUR", "INP.C.", "+INPUT", "INPUT "}},
};

// The character a keypad code types: the 0M's "-" and "." keys give the codes 45 and 46.
char32_t OMKeyChar(int32_t Code) {
    // As Windows virtual keys 45 and 46 are Insert and Delete, so these two codes are answered
    // before FanucVirtualKeyChar can see them.
    if (Code == 45) return '-';
    if (Code == 46) return '.';
    return FanucVirtualKeyChar(Code);
}

// Context help numbers of the keypad's codes.
int32_t HelpContext(int32_t Code) {
    // The two page codes share topic 33, the cursor codes topic 37 and the character codes topic
    // 2000; a code outside these is its own topic, so 146 gives 146.
    if (Code == 33 || Code == 34) return 33;
    if (Code >= 37 && Code <= 40) return 37;
    const bool character = (Code >= 48 && Code <= 57) || (Code >= 65 && Code <= 90) || Code == 45 ||
                           Code == 46 || Code == 109 || Code == 110 || Code == 186 || Code == 188 ||
                           Code == 191 || Code == 222;
    return character ? 2000 : Code;
}

QImage OMKeyPicture(int32_t Index) {
    QImage image = KeypadKeyBlank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(KeypadLegendFont(8));
    p.setPen(Qt::black);
    p.drawText(QRect(1, 1, 30, 30), Qt::AlignCenter | Qt::TextWordWrap,
               QString::fromUtf8(BLHints[static_cast<size_t>(Index)]));
    return image;
}

} // namespace

TFanucScreenOM::TFanucScreenOM(QWidget* Owner) : TFanucScreen(Owner, true) {
    // The wait cursor goes on a stack and is popped by the constructor's last line; an early
    // return added in between would have to pop it too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The 0M's own source and panel in place of the 21i's (the old source lets go of the memory first).
    FInput.reset();
    auto input = std::make_unique<TFanucOMInput>(this, *FMemory);
    // SetProgNo writes to BigO, which is made further down, so no program may be opened before the
    // constructor is past that point.
    input->OnOpened = [this](void*) { SetProgNo(); };
    FInput = std::move(input);
    FPanel = std::make_unique<TFanucOMControlPanel>(this);
    Leds.INC1KLED = 22;
    Leds.INCHIGHLED = 23;
    Leds.XPLED = 25;
    Leds.YPLED = 17;
    Leds.ZPLED = 16;
    Leds.STRTLED = 37;
    Leds.STOPLED = 38;

    FMemory->KeepLastToken = true;
    FMemory->TokenList.Clear();
    for (const char* token : {"O0000", ";", "%"})
        FMemory->TokenList.Add(token);
    // Loaded before OnLineChange is set below, so this load cannot reach EditorLineChange, which
    // would write to BigN while it is still null.
    FMemory->FanucEditor->LoadStringList(&FMemory->TokenList);
    for (TFScreen* screen : {FMemory->FanucEditor.get(), FMemory->FanucMDIEditor.get()}) {
        screen->SetBkGndColor(BkGndColor);
        screen->SetTextColor(TextColor);
        screen->OnLineChange() = [this](void* sender, const std::string& n) { EditorLineChange(sender, n); };
    }

    EditLine->hide();
    EditLineOM = new fanucom::TEditLine(DisplayPanel);
    EditLineOM->FOnDelChar = [this](void* sender) { EditLineOnDelete(sender); };
    auto label = [this](const char* text, int x, int y) {
        auto* l = new QLabel(text, DisplayPanel);
        l->setFont(FanucScreenFont());
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    // The header is laid out as the 21i's: the title, then the override where the 21i has it; the
    // longest title ("ACTUAL POSITION (ABSOLUTE)") leaves no room there for the program and block
    // numbers as well, so they stand at the end of the key-in line, where the all page's
    // "O0000 N0000" shows them too.
    BigO = label("O0000", 300, 225);
    BigN = label("N0000", 300 + BigO->fontMetrics().horizontalAdvance("O0000 "), 225);
    SmallOffsetToolL = label("O0000 N0000", 300, 225);
    SmallOffsetToolL->hide();
    LabelCursor = label("CURSOR", 0, 0);
    LabelPage = label("PAGE", 0, 0);
    Panel2 = new QLabel(FContent);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(0, 570, 760, 18);
    Panel2->setFrameShape(QFrame::StyledPanel);
    // The file name goes to the status bar, not the caption.
    FMemory->OnCaption = [this](const std::string& name) { Panel2->setText(QString::fromStdString(name)); };
    ToolLabel->hide();
    OffsetLabel->hide();

    // Soft buttons: 25 x 25 along the bezel's lower edge.
    for (int n = 1; n <= 7; ++n) {
        // The formula gives 104, 170, 236, 302 and 368 for buttons 2 to 6; the end buttons would
        // get 38 and 434, and stand 1 further right and 2 further left instead.
        const int left = n == 1 ? 39 : n == 7 ? 432 : 66 * n - 28;
        LickleButs[static_cast<size_t>(n - 1)]->setGeometry(left, 310, 25, 25);
    }
    // Paints only the children that exist by now, so it must follow the making of the labels and
    // the key-in line; pages made later are painted by PageCreated.
    Recolour(DisplayPanel);
    BuildKeypadOM();
    // The legends of the cursor and page key pairs, beside them on the keypad.
    for (auto [legend, top] : {std::pair{LabelCursor, 96}, std::pair{LabelPage, 216}}) {
        legend->setParent(ButtonPanel);
        QFont font = legend->font();
        font.setPointSize(6);
        legend->setFont(font);
        legend->adjustSize();
        legend->move(8, top);
        legend->setStyleSheet("color: white;");
    }
    GenerateOpsPanelOM();
    HomeKeyDelay.setSingleShot(true);
    connect(&HomeKeyDelay, &QTimer::timeout, this, [this] {
        if (FPendingHome >= 0) ForceOpsButton(FPendingHome);
        FPendingHome = -1;
    });
    SetStatDisplay(sdClear);
    SetStatDisplay(sdRef);
    FGraphics->MachIndex = 0;
    // The timer runs from the start.
    Timer1->SetEnabled(true);
    ShowInOwner(Owner);
    QApplication::restoreOverrideCursor();
}

TFanucScreenOM::~TFanucScreenOM() {
    HomeKeyDelay.stop();
}

TFanucOMInput* TFanucScreenOM::FanucOMInput() const {
    // The cast is unchecked: it holds because the constructor put a TFanucOMInput into FInput, and
    // a later replacement must be of that type too. The getter below relies on the same for
    // FPanel.
    return static_cast<TFanucOMInput*>(FInput.get());
}

TFanucOMControlPanel* TFanucScreenOM::FanucOMControlPanel() const {
    return static_cast<TFanucOMControlPanel*>(FPanel.get());
}

void TFanucScreenOM::Recolour(QWidget* Root) {
    // Green on black for every field and panel of the display but the bezel picture.
    auto paint = [](QWidget* w) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, Qt::black);
        palette.setColor(QPalette::WindowText, Green);
        palette.setColor(QPalette::Base, Qt::black);
        palette.setColor(QPalette::Text, Green);
        w->setPalette(palette);
    };
    // findChildren walks every level below Root but does not return Root itself, whose own palette
    // is therefore left as it was.
    for (QWidget* w : Root->findChildren<QWidget*>()) {
        if (w == MainImage || qobject_cast<QToolButton*>(w) != nullptr) continue;
        if (w->parentWidget() == FGraphics->OutputPanel || w == FGraphics->OutputPanel) continue;
        if (FGraphics->OutputPanel->isAncestorOf(w)) continue;
        paint(w);
    }
}

void TFanucScreenOM::BuildKeypadOM() {
    ButtonPanel = new QWidget(FContent);
    ButtonPanel->setGeometry(506, 0, 226, 330);
    ButtonPanel->setAutoFillBackground(true);
    QPalette palette = ButtonPanel->palette();
    palette.setColor(QPalette::Window, vclui::ColorToQColor(2894892));
    ButtonPanel->setPalette(palette);
    FContent->setPalette(palette);
    for (int32_t key = 0; key < The_buttonsCount; ++key) {
        // The position in Keys is the key number: HandleKeyDown indexes Keys and KeyButtons with
        // it. GetKeyDown searches in this order, which decides who answers a code that two keys
        // share.
        Keys.push_back(std::make_unique<TKeyRecValue>(key));
        const TKeyPlace at = KeyPlace(key);
        QToolButton* button =
            NewKeypadButton(key, OMKeyPicture(key), QRect(at.Left, at.Top, ButtonSize, ButtonSize));
        button->setToolTip(QString::fromUtf8(BLHints[static_cast<size_t>(key)]));
        KeyButtons[static_cast<size_t>(key)] = button;
    }
}

void TFanucScreenOM::GenerateOpsPanelOM() {
    const QImage pictures[] = {fanucom::OpsKeyPicture(0), fanucom::OpsKeyPicture(1),
                               fanucom::OpsKeyPicture(2), fanucom::OpsKeyPicture(3)};
    BuildOpsPanel(fanucom::ButtArray, pictures,
                  [](QWidget* parent) { return new fanucom::TLedButton(parent); });
}

// ---- Called by the core ---------------------------------------------------------------------------

void TFanucScreenOM::Initialise() {
    FInput->Initialise();
    IncType = itLOW;
    IncrementLeds();
    // Shows OS050% and asks the panel for 50; without machine data the panel drops the request and
    // only the window's value changes.
    FeedNewPos(this, 50);
    FPanel->RequestModeUpdate(this);
    FPanel->RequestPositionUpdate(this);
    vcl::ProcessMessages();
    SetMainDisplay(mdPos);
    OutputBtnClick(0);
}

void TFanucScreenOM::MachineModeChanged(TMachineMode Mode) {
    if (Mode != modeMDI && Mode != modeEdit) {
        TFanucScreen::MachineModeChanged(Mode);
        // The order matters: the line is hidden for the mode first, then ShowPosExtras may bring
        // it back, as it does on the pdRel and pdAll displays.
        EditLineOM->setVisible(false);
        ShowPosExtras();
        return;
    }
    LeaveEndedRun(Mode);
    // MDI and EDIT are applied on every report; on the program page they choose the character screen
    // (MDI does not change the page).
    const bool mdi = Mode == modeMDI;
    // MDIMode decides which program GetLineNumber reads. Leaving MDI resets the current editor at
    // once, but entering MDI switches it only on the program page; from another page
    // SetMainDisplay does so when the program page opens.
    FInput->MDIMode = mdi;
    if (!mdi) FMemory->SetMDICurrent(false);
    SetStatDisplay(mdi ? sdMdi : sdEdit);
    if (MainDisplayType == mdProg) {
        FMemory->SetMDICurrent(mdi);
        ShowCharacterScreens(true);
        SetBottomButtons(M_PRGDIR);
        CheckDisplayMode = false;
        SetCheckDisplay(false);
        TopLabel->setText(mdi ? "MDI" : "PROGRAM");
        TopLabel->adjustSize();
    }
    CurrentMode = Mode;
    ModeKnown = true;
    SetModeLeds(Mode);
    // MDI takes the main program's editor out of mEdit, the mode SendToPage asks of the current
    // editor before INPUT may add words.
    FMemory->FanucEditor->SetMode(mdi ? mAuto : mEdit);
    EditLineOM->setVisible(true);
}

void TFanucScreenOM::SetMainDisplay(TMainType Page) {
    if (Page == mdProg) {
        const bool mdi = ModeKnown && CurrentMode == modeMDI;
        // The current editor is chosen before the base shows the page, so that the page comes up
        // with the right one. An unknown mode counts as not MDI.
        FMemory->SetMDICurrent(mdi);
        TFanucScreen::SetMainDisplay(Page);
        HideToGo->show();
        const bool autoMode = ModeKnown && CurrentMode == modeAuto;
        if (!autoMode) {
            SetBottomButtons(M_PRGDIR);
            SetCheckDisplay(false);
            SetStatDisplay(mdi ? sdMdi : sdEdit);
        }
    } else {
        TFanucScreen::SetMainDisplay(Page);
    }
    if (Page == mdGraph) {
        // The view is not raised over the display: what it would cover goes.
        BigReadout->hide();
        SmallReadout->hide();
        ShowCharacterScreens(false);
    }
    if (Page == mdWShift && WShiftPage) SetBottomButtons(M_WSHIFT);
    const bool help = Page == mdHelp;
    if (help) {
        BigReadout->hide();
        EditLineOM->hide();
    }
    SmallOffsetToolL->setVisible(help || (Page == mdPos && PosDisplay == pdAll));
    if (Page == mdPos) ShowPosExtras();
}

void TFanucScreenOM::PageCreated(QWidget* Page) {
    Recolour(Page);
    const TFanucColours colours{Green, Qt::black};
    if (auto* offsets = qobject_cast<TFanucOffs*>(Page)) offsets->SetColours(colours);
    if (auto* shifts = qobject_cast<TFanucWShiftForm*>(Page)) shifts->SetColours(colours);
}

void TFanucScreenOM::ShowPosExtras() {
    if (MainDisplayType != mdPos) return;
    const bool relOrAll = PosDisplay == pdRel || PosDisplay == pdAll;
    EditLineOM->setVisible(relOrAll || (ModeKnown && (CurrentMode == modeMDI || CurrentMode == modeEdit)));
    SmallOffsetToolL->setVisible(PosDisplay == pdAll);
    // Made at the same position as BigO and BigN, so it has to come on top of them to be read.
    SmallOffsetToolL->raise();
}

void TFanucScreenOM::SetStatDisplay(TStatDisplay Request) {
    ShowStatus(Request, true);
}

// ---- Soft keys ------------------------------------------------------------------------------------

const char* const* TFanucScreenOM::SoftKeyCaptions(TModeType Menu) const {
    if (const char* const* own = FindMenuCaptions(OMMenus, Menu)) return own;
    return TFanucScreen::SoftKeyCaptions(Menu);
}

// A menu's five captions belong to tags 2 to 6, so tag N goes with caption index N - 2: on
// M_Search tag 4 is index 2, "SRH <-", and tag 5 is index 3, "SRH ->". Menus that return here
// never reach the base; a break hands the key on to it.
void TFanucScreenOM::MenuAction(TModeType Menu, int32_t Tag) {
    switch (Menu) {
    case M_Search:
        if (Tag == 4 || Tag == 5) {
            SearchProgram(Tag == 4);
            ClearEditLine();
            return;
        }
        break;
    case M_Pos:
        if (Tag == 6) {
            SetBottomButtons(M_Preset);
            return;
        }
        break;
    case M_Offsets:
    case M_WSHIFT:
        OffsetPagesAction(Tag);
        return;
    case M_OffsetMeasure:
        if (Tag == 1) SetBottomButtons(M_Offsets);
        // "+INPUT" travels as the 0M's ALTER and "INPUT " as its INPUT; SendToPage then turns them
        // into the codes the offset pages take.
        if (Tag == 5) SendToPage(om::FanucBut_ALTER, GetEditLine());
        if (Tag == 6) SendToPage(om::FanucBut_INPUT, GetEditLine());
        return;
    default:
        break;
    }
    TFanucScreen::MenuAction(Menu, Tag);
    ShowPosExtras();
}

// ---- Keypad ---------------------------------------------------------------------------------------

int32_t TFanucScreenOM::GetButtonKey(TKeyRecValue& Key) {
    const std::string text = EditLineOM->Caption();
    // The letters of a multi-letter key: pressed again on its own letter, the next one.
    auto cycle = [&](int32_t count) -> int32_t {
        // A letter can only start the line or replace its lone character: with two or more
        // characters the press gives 0 and nothing is typed.
        if (text.size() > 1) return 0;
        if (text.size() == 1) {
            // The lone character goes and the new letter takes its place. LastKeyPressed must
            // survive this deletion, as it is compared next; EditLineOnDelete would zero it. Key
            // 19 (67, 65, 66, 68) thus gives C, A, B, D and then C again.
            EditLineOM->DelChar(false);
            if (LastKeyPressed == Key.Index) {
                ++KeyIndex;
                if (KeyIndex >= count || KeyIndex >= 4) KeyIndex = 0;
            } else {
                KeyIndex = 0;
            }
        } else {
            KeyIndex = 0;
        }
        return Key.Adrs[static_cast<size_t>(KeyIndex)];
    };
    int32_t code = 0;
    switch (Key.KeyType) {
    case idAdrs:
        if (MainDisplayType == mdOffset && Key.Index == 21) {
            // L/Q/P on the offset page: the number of an offset follows.
            EditLineOM->SetNumberEntry(true);
            EditLineOM->SetCaption(std::string());
            LastKeyPressed = Key.Index;
            Key.DownKey = 0;
            return 0;
        }
        EditLineOM->SetNumberEntry(false);
        code = cycle(Key.NumAdrs);
        break;
    case idNumAdrs:
        // The same key is a letter first and a digit later: key 1 gives 79 (O) while GetAdrs is
        // false and 55 (7) once it is true.
        code = EditLineOM->GetAdrs() ? Key.Numb : Key.Adrs[0];
        break;
    case idCtrl:
        LastKeyPressed = 0;
        EditLineOM->SetNumberEntry(false);
        Key.DownKey = Key.Cntrl;
        return Key.Cntrl;
    case idAdrsNum:
        // Once GetAdrs is true this key gives its fourth code, 222. A line that begins with ',',
        // '/' or ';' is excepted, so that the key can go on cycling through 186, 191 and 188.
        if (EditLineOM->GetAdrs() && (text.empty() || (text[0] != ',' && text[0] != '/' && text[0] != ';')))
            code = Key.Numb;
        else
            code = cycle(3);
        break;
    }
    LastKeyPressed = Key.Index;
    Key.DownKey = code;
    return code;
}

int32_t TFanucScreenOM::GetKeyDown(int32_t Key) {
    // The keyboard follows the keypad's cycling: A (65) belongs to key 19, so on an empty line its
    // first press gives 67 (C) and the second 65. Code 46 is in two records; key 13, a control
    // key, comes first and answers it.
    for (const auto& record : Keys)
        if (record->HasCode(Key)) return GetButtonKey(*record);
    return Key;
}

void TFanucScreenOM::HandleKeyDown(int32_t KeyNumber) {
    if (KeyNumber < 0 || KeyNumber >= The_buttonsCount) return;
    TKeyRecValue& key = *Keys[static_cast<size_t>(KeyNumber)];
    // Called once for each press, since it can delete the lone character and advance the cycle.
    const int32_t code = GetButtonKey(key);
    ClearError();
    QWidget* button = KeyButtons[static_cast<size_t>(KeyNumber)];
    if (MainDisplayType == mdHelp && code != 0 && code != om::FanucButHelp) {
        DoContextHelp(button, HelpContext(code));
        return;
    }
    // A character key types its character: its code is no control code here.
    if (key.KeyType != idCtrl && code != 0) {
        // Key 17 gives 46 for its point, the same number key 13 gives as a control code; only
        // KeyType tells them apart.
        TypeOM(OMKeyChar(code));
        FlashPresetAxis(code);
        return;
    }
    KeyAction(code, button, true);
}

void TFanucScreenOM::KeyAction(int32_t Code, QWidget* Button, bool) {
    if (FanucPageOrCursorKey(Code)) {
        SendToPage(Code, std::string());
        return;
    }
    switch (Code) {
    case 0:
        break;
    case 27:
        DoReset();
        break;
    case om::FanucBut_ALTER:
    case om::FanucBut_INSERT:
        SendToPage(Code, GetEditLine());
        break;
    case om::FanucBut_INPUT:
        FlashAxis = fNone;
        SendToPage(Code, GetEditLine());
        break;
    case om::FanucBut_POS:
        NextPosDisplay();
        ShowPosExtras();
        break;
    case om::FanucBut_PROG:
        FGraphics->HideGraphics();
        SetMainDisplay(mdProg);
        break;
    case om::FanucBut_OFFSET:
        FGraphics->HideGraphics();
        SetMainDisplay(MainDisplayType == mdOffset ? mdWShift : mdOffset);
        break;
    case om::FanucBut_GRAPH:
        SetMainDisplay(mdGraph);
        FGraphics->ShowGraphics();
        break;
    case om::FanucButHelp:
        ToggleHelp();
        break;
    default: {
        uint16_t key = static_cast<uint16_t>(Code);
        // FormKeyDown decodes the code once more. That leaves a control code as it is, because the
        // record found for it returns its own Cntrl.
        FormKeyDown(key, OMKeyChar(Code));
        break;
    }
    }
    (void)Button;
}

void TFanucScreenOM::FormKeyDown(uint16_t& Key, char32_t Char) {
    ClearError();
    // A press that GetButtonKey refuses comes back as 0, which has a case below that does nothing.
    const int32_t decoded = GetKeyDown(Key);
    if (decoded != Key) {
        Key = static_cast<uint16_t>(decoded);
        Char = OMKeyChar(decoded);
    }
    if (FanucPageOrCursorKey(Key)) {
        SendToPage(Key, std::string());
        return;
    }
    switch (Key) {
    case 0:
        break;
    case 8:
        EditLineOM->DelChar(true);
        // CAN is ORIGIN of the flashing axis on the position page.
        if (MainDisplayType == mdPos) SetUWValue(false);
        break;
    case 13:
        if (MainDisplayType == mdProg) {
            SendToPage(om::FanucBut_INSERT, GetEditLine());
        } else {
            FlashAxis = fNone;
            SendToMain(13, GetEditLine());
            ClearEditLine();
        }
        break;
    case 27:
        SetStatDisplay(sdReset);
        ClearEditLine();
        break;
    case 46:
        SendToPage(Key, std::string());
        break;
    case 45:
        SendToPage(om::FanucBut_INSERT, GetEditLine());
        break;
    case 108:
        TypeOM(',');
        break;
    case 112:
        KeyAction(om::FanucButHelp, KeyButtons[30], false);
        break;
    case 125:
    case 126:
    case 127:
        // The constants from FanucBut_POS on must be consecutive and in the order of keys 24 to
        // 26: code 126 gives FanucBut_POS + 1 together with KeyButtons[25], the program key.
        KeyAction(om::FanucBut_POS + (Key - 125), KeyButtons[static_cast<size_t>(24 + (Key - 125))], false);
        break;
    case om::FanucBut_ALTER:
    case om::FanucBut_INSERT:
    case om::FanucBut_POS:
    case om::FanucBut_PROG:
    case om::FanucBut_OFFSET:
    case om::FanucBut_INPUT:
    case om::FanucBut_GRAPH:
    case om::FanucButHelp:
        // Each code listed here has a case of its own in KeyAction. One added without it would
        // come back through KeyAction's default branch, and the two methods would call each other
        // without end.
        KeyAction(Key, nullptr, false);
        break;
    default:
        if (Key >= 128 && Key <= 134)
            SoftButtonClick(Key - 127);
        else
            TypeOM(Char);
        break;
    }
}

void TFanucScreenOM::TypeOM(char32_t Char) {
    // A code without a character arrives as 0 and is dropped here with the low control characters;
    // the upper bound keeps the cast to char within ASCII.
    if (Char <= 13 || Char >= 128) return;
    const char c = static_cast<char>(Char);
    EditLineOM->SetCaption(EditLineOM->Caption() + c);
}

void TFanucScreenOM::SendToPage(int32_t Code, const std::string& Text) {
    int32_t code = Code;
    switch (MainDisplayType) {
    case mdProg:
        // The tests read Code and write code, so a value already translated is not translated
        // again. The keypad's cursor keys give 37 and 39, a keyboard's up and down arrows 38 and
        // 40; each pair becomes one step left or right through the program.
        if (Code == 37 || Code == 38) code = FanucKeyLeft;
        if (Code == 39 || Code == 40) code = FanucKeyRight;
        if (Code == om::FanucBut_ALTER) code = FanucKeyAlter;
        if (Code == om::FanucBut_INSERT) code = FanucKeyInsert;
        if (Code == om::FanucBut_INPUT) {
            TFScreen& screen = FMemory->CurrentScreen();
            // Outside edit mode, or with nothing keyed in, INPUT is ignored and the key-in line
            // keeps its text. Otherwise its words go to the end of the program, not to the cursor.
            if (screen.Mode() != mEdit || Text.empty()) return;
            vcl::TStringList tokens;
            ParseLine(Text, tokens);
            for (int i = 0; i < tokens.Count(); ++i)
                screen.AddToEnd(tokens[i]);
            FMemory->UpdateProgFromTokens(screen);
            ClearEditLine();
            // Comes last, after the program has been rebuilt from the tokens, so that the source
            // is told of a finished change.
            FInput->EditInputChange();
            return;
        }
        break;
    case mdOffset:
    case mdWShift:
        // The same names exist in fanucom and globally with separate definitions: om:: is what the
        // 0M's keys give, the global one is what the offset pages take.
        if (Code == om::FanucBut_ALTER) code = ::FanucBut_ALTER;
        if (Code == om::FanucBut_INSERT) code = ::FanucBut_INSERT;
        if (Code == om::FanucBut_INPUT) code = 29;
        break;
    default:
        break;
    }
    SendToMain(code, Text);
}

void TFanucScreenOM::ClearEditLine() {
    // EditLineOM is null until the constructor makes it; a call that arrives before then goes to
    // the base's line, and GetEditLine does the same.
    if (EditLineOM == nullptr) {
        TFanucScreen::ClearEditLine();
        return;
    }
    EditLineOM->SetCaption(std::string());
    EditLineOM->SetNumberEntry(false);
    KeyIndex = 0;
    LastKeyPressed = 0;
}

std::string TFanucScreenOM::GetEditLine() const {
    return EditLineOM != nullptr ? EditLineOM->Caption() : TFanucScreen::GetEditLine();
}

void TFanucScreenOM::EditLineOnDelete(void*) {
    // With the line emptied by CAN the cycle starts over: key 19 gives C again, even if it had
    // last been pressed on to A.
    if (!EditLineOM->Caption().empty()) return;
    KeyIndex = 0;
    LastKeyPressed = 0;
}

// ---- Readouts -------------------------------------------------------------------------------------

void TFanucScreenOM::SetProgNo() {
    const int32_t number = FanucOMInput()->ProgramNumber();
    // Padded to at least four digits: 123 shows as O0123, and a program without an O word, number
    // 0, as O0000.
    BigO->setText(QString::fromStdString(vcl::Format("O%.4d", number)));
    BigO->adjustSize();
    ShowSmallOffsetTool();
}

void TFanucScreenOM::EditorLineChange(void*, const std::string& NNumber) {
    const size_t n = NNumber.find('N');
    // "N20" gives 20 and shows as N0020; a line without an N, or with something other than a
    // number after it, shows N0000.
    const int32_t number = n == std::string::npos ? 0 : vcl::StrToIntDef(NNumber.substr(n + 1), 0);
    BigN->setText(QString::fromStdString(vcl::Format("N%.4d", number)));
    BigN->adjustSize();
    ShowSmallOffsetTool();
}

void TFanucScreenOM::ShowSmallOffsetTool() {
    SmallOffsetToolL->setText(BigO->text() + " " + BigN->text());
    SmallOffsetToolL->adjustSize();
}

// ---- Operator panel -------------------------------------------------------------------------------

void TFanucScreenOM::OpButtMouseDown(TLedButton& Button, int32_t KeyNumber) {
    const int32_t command = Button.Tag;
    if (MainDisplayType != mdHelp && ModeKnown && CurrentMode == modeHome) {
        if (const auto home = HomeFor(command)) {
            // The home command follows the press after a short delay.
            if (TLedButton* led = OpsButton(home->first)) led->SetLedStatus(true);
            FPendingHome = home->second;
            // Starting a running timer restarts it, so a second home key within the 300 ms
            // replaces the first, and only the last command is sent.
            HomeKeyDelay.start(HomeKeyDelayMs);
            return;
        }
    }
    TFanucScreen::OpButtMouseDown(Button, KeyNumber);
}

void TFanucScreenOM::FeedNewPos(void*, int32_t Percentage) {
    // Goes first because it stores the percentage in KnobValue, which both requests below pass on.
    // A machine report calls ShowFeedOverride alone, so it causes no new request.
    ShowFeedOverride(Percentage);
    FPanel->FeedSpeedChange(1, KnobValue);
    FPanel->FeedSpeedChange(3, KnobValue);
}

void TFanucScreenOM::ShowFeedOverride(int32_t Percentage) {
    KnobValue = Percentage;
    // 50 shows as OS050%. The percent sign is added outside Format, where it would be read as the
    // start of a field.
    OverrideLabel->setText(QString::fromStdString(vcl::Format("OS%.3d", Percentage) + "%"));
    OverrideLabel->adjustSize();
}
