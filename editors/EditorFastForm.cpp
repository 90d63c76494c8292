/*
 * Builds the editor window, a stack of one-line edits beside a panel with scroll bar, help buttons
 * and status, and turns what the user does there into requests. Keys, wheel, scroll bar, typing,
 * pastes and dialogs end in callbacks such as OnScroll, OnEditChangeEvent and OnFindText; the
 * program's line list is not touched here. The owner answers through SetEditText, SetEditColors,
 * SetScrollRange and SetScrollPosition. Because those calls fire the same Qt signals as the user
 * does, AllowEditing and AllowScrollBar decide whether a change is reported. The constructor
 * creates no edits, so SetNumLines has to run before there is a line to show.
 */
#include "editors/EditorFastForm.h"

#include "core/FormPosSize.h"
#include "core/StringUtils.h"
#include "editors/EditorDocument.h"
#include "platform/app/Application.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/FindDialog.h"
#include "platform/ui/ReplaceDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int PanelWidth = 98;
// The window is this much higher than its edits.
constexpr int HeightAllowance = 36;
// Qt gives wheel movement in eighths of a degree, and the usual mouse notch of 15 degrees is 15 *
// 8 = 120.
constexpr int WheelNotch = 120;

// The number of lines returned decides in PasteText between a paste inside one edit and an
// insertion of whole program lines.
std::vector<std::string> SplitPasted(const std::string& Text) {
    vcl::TStringList lines;
    lines.SetText(Text);
    return lines.Items();
}

// Colours carry blue in the high byte and red in the low one, as VCL colours do: 0xB30000 is the
// blue background of "White on Blue", not a red.
struct TSchemeColors {
    const char* Sample;
    vclui::TColor Text;
    vclui::TColor Back;
    vclui::TColor Running;
    vclui::TColor Highlite;
};

// Scheme n is entry n - 1.
constexpr std::array<TSchemeColors, 4> Schemes{{
    {"Black on White", vclui::clBlack, vclui::clWhite, 0x03A50C, 0xE6ECEC},
    {"Yellow on Black", vclui::clYellow, vclui::clBlack, 0x03A50C, 0x024A4D},
    {"White on Blue", vclui::clWhite, 0xB30000, 0x03A50C, 0x0000CC},
    {"Black on Khaki", vclui::clBlack, 0xC8D7D7, 0x03A50C, 0xEEF2F2},
}};

// Maps scheme numbers 1..4 to table entries 0..3 and everything else to entry 0, so the table is
// never read out of bounds: 3 gives 2, while 0 and 7 both give 0.
int32_t SchemeIndex(int32_t n) {
    return n >= 1 && n <= 4 ? n - 1 : 0;
}

// Sets all three palette groups, because Qt would otherwise draw the edit in other colours when
// the window is inactive or the edit disabled, as the samples in TColorScheme are.
void PaintEdit(QLineEdit* Edit, vclui::TColor Back, vclui::TColor Text) {
    QPalette palette = Edit->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, vclui::ColorToQColor(Back));
        palette.setColor(group, QPalette::Text, vclui::ColorToQColor(Text));
    }
    Edit->setPalette(palette);
}

} // namespace

// ---- TEditLine --------------------------------------------------------------------------------------

TEditLine::TEditLine(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // The font determines the edit's size hint, and ApplyHeight sums those hints to get the window
    // height, so a larger font makes a higher window.
    QFont font = this->font();
    font.setPointSize(12);
    font.setBold(true);
    setFont(font);
}

// Mode picks the ordinary clipboard or the mouse selection. A clipboard without text is ignored
// and leaves the edit as it was.
void TEditLine::WMPaste(QClipboard::Mode Mode) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(Mode);
    if (data == nullptr || !data->hasText()) return;
    PasteText(data->text().toStdString());
}

// A single line replaces the selection, or goes in at the cursor; any other number of lines is
// handed to FOnPasteMultiple and leaves this edit alone. With "G1 X10", the cursor at 3 and "Y5 "
// pasted, the text becomes "G1 Y5 X10" and the cursor stands at 3 + 3 = 6.
void TEditLine::PasteText(const std::string& Text) {
    const std::vector<std::string> lines = SplitPasted(Text);
    if (lines.size() != 1) {
        if (FOnPasteMultiple) FOnPasteMultiple(this, lines);
        return;
    }
    const QString current = text();
    // With a selection the cursor may stand at either end of it, so the start comes from the
    // selection and not from the cursor.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const QString pasted = QString::fromStdString(lines.front());
    // The edit's own change report tells the source, as typing does.
    setText(current.left(start) + pasted + current.mid(start + length));
    // setText leaves the cursor at the end of the text; this puts it back right behind the pasted
    // part.
    setCursorPosition(start + static_cast<int>(pasted.size()));
}

// Catches the paste keys before QLineEdit does, since its own paste would put a text of several
// lines into this one edit. The form's event filter sees keys earlier and lets Ctrl+V and
// Shift+Insert through to here.
void TEditLine::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        WMPaste();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// On platforms with a mouse selection, a middle click pastes it. The base class is skipped then,
// because it would insert the same text a second time.
void TEditLine::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        WMPaste(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    // Reported after the base class has handled the release, as EditClick reads the cursor
    // position.
    if (event->button() == Qt::LeftButton && OnClick) OnClick(this);
}

void TEditLine::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // The menu's paste goes the same way as the keys.
    for (QAction* action : menu->actions())
        if (action->objectName() == "edit-paste") {
            // Drops the line edit's own connection first; otherwise one click on the menu entry
            // would paste twice.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { WMPaste(); });
        }
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The base class selects the whole text when focus arrives by Tab, so it has to run before the
// selection is cleared.
void TEditLine::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Entering an edit never selects its text.
    if (hasSelectedText()) deselect();
    if (OnEnter) OnEnter(this);
}

void TEditLine::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (OnExit) OnExit(this);
}

// ---- TColorScheme -------------------------------------------------------------------------------------

TColorScheme::TColorScheme(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Choose a colour scheme ...");
    setObjectName("ColorScheme");
    auto* layout = new QHBoxLayout(this);
    auto* buttons = new QVBoxLayout;
    auto* samples = new QFrame(this);
    // The samples are for looking at only; disabling their frame disables every edit inside it.
    samples->setEnabled(false);
    auto* sampleLayout = new QVBoxLayout(samples);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Button i stands for scheme i + 1, the numbering SetColorScheme and Opt1Click use, while
    // Schemes is indexed with i itself.
    for (int32_t i = 0; i < 4; ++i) {
        Opt[i] = new QPushButton(QString("Scheme %1").arg(i + 1), this);
        Opt[i]->setObjectName(QString("Opt%1").arg(i + 1));
        Opt[i]->setCheckable(true);
        group->addButton(Opt[i], i + 1);
        buttons->addWidget(Opt[i]);
        OptE[i] = new QLineEdit(Schemes[i].Sample, samples);
        OptE[i]->setObjectName(QString("Opt%1E").arg(i + 1));
        PaintEdit(OptE[i], Schemes[i].Back, Schemes[i].Text);
        sampleLayout->addWidget(OptE[i]);
        connect(Opt[i], &QPushButton::clicked, this, [this, i] { Opt1Click(i + 1); });
    }
    Opt[0]->setChecked(true);
    layout->addLayout(buttons);
    layout->addWidget(samples, 1);
    auto* closers = new QVBoxLayout;
    OKBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    closers->addWidget(OKBtn);
    closers->addWidget(CancelBtn);
    closers->addStretch(1);
    layout->addLayout(closers);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the colour fields at once, because the edits are painted from them even if this dialog
    // is never opened.
    SetupColors();
}

// Keeps n as given, even out of range; only the checked button and the colours fall back to the
// first scheme. setChecked does not emit clicked, so Opt1Click does not run from here.
void TColorScheme::SetColorScheme(int32_t n) {
    FColorScheme = n;
    Opt[SchemeIndex(n)]->setChecked(true);
    SetupColors();
}

void TColorScheme::SetupColors() {
    const TSchemeColors& scheme = Schemes[SchemeIndex(FColorScheme)];
    TextColor = scheme.Text;
    BackColor = scheme.Back;
    RunningColor = scheme.Running;
    HighliteColor = scheme.Highlite;
}

// Clicking a scheme button changes the colour fields while the dialog is still open, so a cancel
// has to put the earlier number and its colours back.
bool TColorScheme::Execute() {
    const int32_t before = FColorScheme;
    if (exec() == QDialog::Accepted) return true;
    SetColorScheme(before);
    return false;
}

void TColorScheme::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FColorScheme >= 1 && FColorScheme <= 4) Opt[FColorScheme - 1]->setChecked(true);
}

// Updates only the dialog's own fields; the edits get the new colours after ColorScheme1Click has
// asked for a redraw.
void TColorScheme::Opt1Click(int32_t Tag) {
    FColorScheme = Tag;
    SetupColors();
}

// ---- TEditorFastForm ----------------------------------------------------------------------------------

TEditorFastForm::TEditorFastForm(QWidget* owner) : QWidget(nullptr) {
    setObjectName("EditorFastForm");
    setWindowTitle("File Input");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setProperty("HelpContext", HelpContext);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    EditPanel = new QWidget(this);
    EditPanel->setObjectName("EditPanel");
    EditPanel->setAutoFillBackground(true);
    auto* edits = new QVBoxLayout(EditPanel);
    edits->setContentsMargins(0, 0, 0, 0);
    edits->setSpacing(0);
    edits->addStretch(1);
    layout->addWidget(EditPanel, 1);
    // Has to come before the next line, which adds Panel1 to the layout, and before any
    // SetNumLines call, which sets the steps of the scroll bar made here.
    CreateSidePanel();
    layout->addWidget(Panel1);
    CSForm = new TColorScheme(this);
    FindDialog = new vclui::TFindDialog(this);
    // Searches go down from the display line unless "Up" is chosen.
    FindDialog->SetDirectionShown(true);
    ReplaceDialog = new vclui::TReplaceDialog(this);
    FindDialog->OnFind = [this](void*) { FindDialogFind(); };
    ReplaceDialog->OnFind = [this](void*) { ReplaceDialogFind(); };
    ReplaceDialog->OnReplace = [this](void*) { ReplaceDialogReplace(); };
    CreateMenu();
    // The form, the panel and each edit share one filter, so keys and wheel work the same wherever
    // the focus or the mouse is.
    installEventFilter(this);
    EditPanel->installEventFilter(this);
    resize(500, 200);
    FFrame = vclui::ShowMDIChild(this, owner, vclui::biNone);
    // Works on the frame rather than on this inner widget, so FFrame has to be set first.
    FormPosSize1 = new TFormPosSize(FFrame);
    FormPosSize1->SetControlName("EditorFastForm");
    FormPosSize1->Loaded();
}

// The edits go while the form's members still exist, not later in the QWidget destructor. The menu
// was created without a parent, so nothing else in the widget tree would delete it.
TEditorFastForm::~TEditorFastForm() {
    delete FormPosSize1;
    DestroyLines();
    delete EditorFastMenu;
}

void TEditorFastForm::CreateSidePanel() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedWidth(PanelWidth);
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    ScrollBar = new QScrollBar(Qt::Vertical, Panel1);
    ScrollBar->setObjectName("ScrollBar");
    ScrollBar->setSingleStep(1);
    ScrollBar->setRange(0, 0);
    panel->addWidget(ScrollBar);
    // valueChanged also fires when code moves the bar. AllowScrollBar is off during such moves, so
    // only the user's own reach the owner, as absolute positions.
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int position) {
        if (AllowScrollBar) Scroll(ScrollBar, position, false, true);
    });
    SidePanel = new QWidget(Panel1);
    SidePanel->setObjectName("SidePanel");
    auto* side = new QVBoxLayout(SidePanel);
    side->setContentsMargins(2, 2, 2, 2);
    side->setSpacing(2);
    speed = new QPushButton("Freeze", SidePanel);
    speed->setObjectName("speed");
    speed->setCheckable(true);
    speed->setEnabled(false);
    speed->setToolTip("Stops editor updating - use to speed up large programs and simulations");
    ItemHelp = new QPushButton("?", SidePanel);
    ItemHelp->setObjectName("ItemHelp");
    ItemHelp->setCheckable(true);
    ItemHelp->setToolTip("Click to activate CNC programming help - then click on the editor line you are "
                         "interested in");
    connect(ItemHelp, &QPushButton::clicked, this, [this] { ItemHelpClick(); });
    HelpBtn = new QPushButton("Help", SidePanel);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setToolTip("Get help about this item");
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    SidePanelCaption = new QLabel(SidePanel);
    SidePanelCaption->setAlignment(Qt::AlignCenter);
    SidePanelCaption->setWordWrap(true);
    // The casts give the list one element type; without them it could not be deduced from three
    // different widget classes.
    for (QWidget* w : {static_cast<QWidget*>(speed), static_cast<QWidget*>(ItemHelp),
                       static_cast<QWidget*>(HelpBtn), static_cast<QWidget*>(SidePanelCaption)})
        side->addWidget(w);
    side->addStretch(1);
    // box is a reference to the member pointer, so each call both builds a row and stores its
    // label in LineText or TotalLines.
    const auto statusRow = [this, side](const char* caption, QLabel*& box, const char* name) {
        auto* row = new QHBoxLayout;
        row->setSpacing(1);
        row->addWidget(new QLabel(caption, SidePanel));
        box = new QLabel(SidePanel);
        box->setObjectName(name);
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        row->addWidget(box, 1);
        side->addLayout(row);
    };
    statusRow(" L:", LineText, "LineText");
    statusRow(" of", TotalLines, "TotalLines");
    panel->addWidget(SidePanel, 1);
}

// The keys named in the entries are plain text and not Qt shortcuts; FormKeyDown is what acts on
// them.
void TEditorFastForm::CreateMenu() {
    EditorFastMenu = new QMenu("&Edit");
    EditorFastMenu->setObjectName("EditorFastMenu");
    SetHelpContext(EditorFastMenu, EditMenuHelpContext);
    Undo = EditorFastMenu->addAction("Undo (Ctrl-Z)");
    Undo->setObjectName("Undo");
    Undo->setEnabled(false);
    connect(Undo, &QAction::triggered, this, [this] {
        if (OnUndo) OnUndo();
    });
    EditorFastMenu->addSeparator();
    FindMenu = EditorFastMenu->addAction("Find (Ctrl-F)");
    FindMenu->setObjectName("FindMenu");
    connect(FindMenu, &QAction::triggered, this, [this] { FindMenuClick(); });
    Replace = EditorFastMenu->addAction("Replace (Ctrl-R)");
    Replace->setObjectName("Replace");
    connect(Replace, &QAction::triggered, this, [this] { ReplaceClick(); });
    EditorFastMenu->addSeparator();
    QMenu* preferences = EditorFastMenu->addMenu("Preferences...");
    Preferences1 = preferences->menuAction();
    Preferences1->setObjectName("Preferences1");
    ColorScheme1 = preferences->addAction("Color Scheme ...");
    ColorScheme1->setObjectName("ColorScheme1");
    connect(ColorScheme1, &QAction::triggered, this, [this] { ColorScheme1Click(); });
    // The menu joins the main menu bar where the classic editor's menu goes, beside File, Setup and
    // Help rather than in their place.
    vclui::SetMenuGroup(EditorFastMenu, 2);
    vclui::SetMergeMenus(this, {EditorFastMenu});
}

// ---- Edits ----------------------------------------------------------------------------------------------

void TEditorFastForm::SetNumLines(int32_t n) {
    // The new edits are empty, so the closing scroll by 0 lines gives the owner the occasion to
    // fill them. The old ones have to go first, because CreateLines appends to TextList.
    FDisplayedLines = n;
    DestroyLines();
    CreateLines(n);
    Scroll(this, 0, true, false);
}

// Expects TextList to be empty, so that an edit's EditNo, its index in TextList and its place in
// the layout are the same number. With n at 0 or below no edit is made, and the page step stays at
// 1.
void TEditorFastForm::CreateLines(int32_t n) {
    auto* layout = static_cast<QVBoxLayout*>(EditPanel->layout());
    for (int32_t i = 0; i < n; ++i) {
        auto* edit = new TEditLine(EditPanel);
        edit->setObjectName(QString("Edit%1").arg(i));
        edit->EditNo = i;
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { EditChanged(edit); });
        edit->OnEnter = [this](TEditLine* e) { EditEntered(e); };
        edit->OnExit = [this](TEditLine* e) { EditExit(e); };
        edit->OnClick = [this](TEditLine* e) { EditClick(e); };
        edit->FOnPasteMultiple = [this](void* sender, const std::vector<std::string>& lines) {
            PasteMultiple(sender, lines);
        };
        // Edits stand at the top, the stretch below them.
        layout->insertWidget(i, edit);
        TextList.push_back(edit);
    }
    ApplyHeight();
    ScrollBar->setSingleStep(1);
    ScrollBar->setPageStep(std::max(n, 1));
}

// FActiveEdit points at one of these edits, so it is cleared before they are deleted. Deleting an
// edit also takes it out of the panel's layout.
void TEditorFastForm::DestroyLines() {
    FActiveEdit = nullptr;
    for (TEditLine* edit : TextList)
        delete edit;
    TextList.clear();
}

// Gives the edits their full height whatever the frame takes. With 220 pixels of edits and a
// decoration of 30, the allowance of 36 wins: the frame gets 256 and the form 226. With a
// decoration of 50 the frame gets 270 and the form exactly 220.
void TEditorFastForm::ApplyHeight() {
    int edits = 0;
    for (TEditLine* edit : TextList)
        edits += edit->sizeHint().height();
    SettingHeight = true;
    // The window sets its height alone: the frame's decoration comes out of the allowance, and the
    // height is fixed so that dragging the border changes only the width.
    const int decoration = FFrame != nullptr && FFrame != this ? std::max(0, FFrame->height() - height()) : 0;
    const int outer = edits + std::max(HeightAllowance, decoration);
    setFixedHeight(outer - decoration);
    if (FFrame != nullptr && FFrame != this) {
        FFrame->setFixedHeight(outer);
        FFrame->resize(FFrame->width(), outer);
    }
    SettingHeight = false;
}

// An equal text is not set again, which would move the cursor to the end. The status is refreshed
// even so, because scrolling between two identical lines changes the line number but fires no
// textChanged. ProgLineNo therefore has to be current before this call. A different text runs
// EditChanged, which reports it as an edit while AllowEditing is on.
void TEditorFastForm::SetEditText(TEditLine* Edit, const std::string& Text) {
    const QString text = QString::fromStdString(Text);
    if (Edit->text() != text) Edit->setText(text);
    if (Edit == FActiveEdit && Edit->ProgLineNo >= 0) HighLiteLine(Edit->ProgLineNo);
}

// ShownBack and ShownText remember the last colours so that a redraw skips unchanged edits.
// Painting an edit by another way would leave them stale, and a later call could then wrongly skip
// it.
void TEditorFastForm::SetEditColors(TEditLine* Edit, vclui::TColor Back, vclui::TColor Text) {
    if (Edit->ShownBack == Back && Edit->ShownText == Text) return;
    PaintEdit(Edit, Back, Text);
    Edit->ShownBack = Back;
    Edit->ShownText = Text;
}

// Returns false for an index outside the window or a disabled edit, which includes every edit
// while DisableEditor has the panel off. FActiveEdit is set by hand because an inactive window
// gets no focus event yet, and because EditEntered may run inside setFocus.
bool TEditorFastForm::FocusEdit(int32_t Index) {
    if (Index < 0 || Index >= static_cast<int32_t>(TextList.size())) return false;
    TEditLine* edit = TextList[static_cast<size_t>(Index)];
    if (!edit->isEnabled()) return false;
    FActiveEdit = edit;
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}

// Only the panel with the edits is switched; the scroll bar and the side buttons stay usable.
void TEditorFastForm::DisableEditor(bool Yes) {
    if (Yes != FDisabled) EditPanel->setEnabled(!Yes);
    FDisabled = Yes;
}

// ---- Status ---------------------------------------------------------------------------------------------

void TEditorFastForm::UpdateStatus() {
    // CurrentEditLine counts from 0 and is shown from 1, so 4 appears as 5; LastLineNo is shown as
    // it stands.
    LineText->setText(QString::number(CurrentEditLine + 1));
    TotalLines->setText(QString::number(LastLineNo));
}

// Changes no colours. It sets the line that Enter, Insert, Shift+Delete and a paste of several
// lines act on, so a wrong value here would edit the wrong program line.
void TEditorFastForm::HighLiteLine(int32_t n) {
    CurrentEditLine = n;
    UpdateStatus();
}

void TEditorFastForm::SetSideCaption(const std::string& Text) {
    SidePanelCaption->setText(QString::fromStdString(Text));
}

// A smaller range can pull the bar's value down, say from 80 to 50, and fire valueChanged; with
// the flag off this is not taken for a scroll by the user. The former flag is restored instead of
// setting true, so a caller that had it off keeps it off.
void TEditorFastForm::SetScrollRange(int32_t Count) {
    const bool allow = AllowScrollBar;
    AllowScrollBar = false;
    ScrollBar->setRange(0, std::max(Count, 0));
    AllowScrollBar = allow;
}

// The bar clamps the position to its range, so a new range has to be set before a position that
// lies beyond the old one.
void TEditorFastForm::SetScrollPosition(int32_t Position) {
    const bool allow = AllowScrollBar;
    AllowScrollBar = false;
    ScrollBar->setValue(Position);
    AllowScrollBar = allow;
}

// ---- Commands -------------------------------------------------------------------------------------------

void TEditorFastForm::ColorScheme1Click() {
    // A cancelled dialog has already restored its colours, so no redraw is needed.
    if (!CSForm->Execute()) return;
    CSForm->SetupColors();
    Scroll(this, 0, true, false);
}

void TEditorFastForm::FindMenuClick() {
    FindDialog->Execute();
}

// The callback's last argument means "up", hence the negated Down.
void TEditorFastForm::FindDialogFind() {
    if (OnFindText) OnFindText(this, FindDialog->FindText(), !FindDialog->Down());
}

// Serves F3: with no search text yet it opens the dialog instead of searching for nothing.
void TEditorFastForm::FindAgain() {
    if (!FindDialog->FindText().empty())
        FindDialogFind();
    else
        FindMenuClick();
}

// ReplaceFromBeg is true only for the first replace after the dialog is opened;
// ReplaceDialogReplace clears it, so later ones are not sent as starting from the beginning.
void TEditorFastForm::ReplaceClick() {
    ReplaceFromBeg = true;
    ReplaceDialog->Execute();
}

void TEditorFastForm::ReplaceDialogFind() {
    if (OnFindText) OnFindText(this, ReplaceDialog->FindText(), false);
}

void TEditorFastForm::ReplaceDialogReplace() {
    if (OnReplaceText)
        OnReplaceText(this, ReplaceDialog->FindText(), ReplaceDialog->ReplaceText(),
                      ReplaceDialog->ReplaceAll(), ReplaceFromBeg);
    ReplaceFromBeg = false;
}

// Also called directly after setChecked, which does not emit clicked, so that the mouse cursor
// follows the button.
void TEditorFastForm::ItemHelpClick() {
    const Qt::CursorShape shape = ItemHelp->isChecked() ? Qt::WhatsThisCursor : Qt::IBeamCursor;
    for (TEditLine* edit : TextList)
        edit->setCursor(shape);
}

void TEditorFastForm::HelpBtnClick() {
    // The context help of the focused control, as F1 gives it: the window's topic.
    vcl::Application.HelpContext(HelpContext);
}

// Goes from the last line to the first because each request inserts at the same place and pushes
// the earlier ones down: A, B, C are sent as C, B, A and read A, B, C again. This relies on
// CurrentEditLine staying the same between the requests. An empty list does nothing.
void TEditorFastForm::PasteMultiple(void*, const std::vector<std::string>& Lines) {
    for (auto line = Lines.rbegin(); line != Lines.rend(); ++line)
        EditRequest(etInsertLine, CurrentEditLine, *line);
}

// ---- Events of the edits ----------------------------------------------------------------------------

void TEditorFastForm::EditChanged(TEditLine* Edit) {
    // Runs for typed text as well as for text set by code. A negative ProgLineNo is not shown as
    // the current line.
    if (Edit == FActiveEdit && Edit->ProgLineNo >= 0) HighLiteLine(Edit->ProgLineNo);
    if (AllowEditing) EditRequest(etEdit, Edit->ProgLineNo, Edit->text().toStdString());
}

// Passes the edit itself as Sender, where the other scrolls by 0 pass the form, so the owner can
// tell a focus change from a plain redraw.
void TEditorFastForm::EditEntered(TEditLine* Edit) {
    FActiveEdit = Edit;
    Scroll(Edit, 0, true, false);
}

// Puts the scheme's normal colours back, whatever the edit wore while it had the focus.
void TEditorFastForm::EditExit(TEditLine* Edit) {
    SetEditColors(Edit, CSForm->BackColor, CSForm->TextColor);
}

// One press of the "?" button is good for one click: the button is released afterwards and the
// normal cursor returns. If no token is found at the cursor, the whole line is handed over.
void TEditorFastForm::EditClick(TEditLine* Edit) {
    if (!ItemHelp->isChecked() || !OnItemHelp) return;
    const std::string text = Edit->text().toStdString();
    int32_t position = Edit->cursorPosition();
    const std::string token = FindTokenAtPos("GM", text, position);
    OnItemHelp(this, token.empty() ? text : token);
    ItemHelp->setChecked(false);
    ItemHelpClick();
}

// With Absolute false, Amount is a number of lines and Down the direction, 0 being used to ask for
// a redraw without moving. With Absolute true it is a scroll bar position or one of the negative
// marks sent by Ctrl+Home and Ctrl+End.
void TEditorFastForm::Scroll(void* Sender, int32_t Amount, bool Down, bool Absolute) {
    if (OnScroll) OnScroll(Sender, Amount, Down, Absolute);
}

void TEditorFastForm::EditRequest(TEditType Change, int32_t Line, const std::string& Text) {
    if (OnEditChangeEvent) OnEditChangeEvent(this, Change, Line, Text);
}

// ---- Keys, wheel and closing ------------------------------------------------------------------------

bool TEditorFastForm::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here; false from FormKeyDown passes the key on to the edit,
    // which is how ordinary typing gets there.
    if (event->type() == QEvent::KeyPress) return FormKeyDown(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::Wheel) return FormMouseWheel(static_cast<QWheelEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool TEditorFastForm::FormKeyDown(QKeyEvent* Key) {
    const Qt::KeyboardModifiers mods = Key->modifiers();
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    // A page is as many lines as there are edits, so with 11 edits PageDown asks for 11 lines.
    const int32_t page = static_cast<int32_t>(TextList.size());
    switch (Key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Passes the line after the current one, unlike Insert and Shift+Delete: with
        // CurrentEditLine at 4 the request carries 5.
        EditRequest(etInsertAfter, CurrentEditLine + 1, std::string());
        return true;
    case Qt::Key_Escape:
        if (ItemHelp->isChecked()) {
            ItemHelp->setChecked(false);
            ItemHelpClick();
        }
        return true;
    case Qt::Key_PageUp:
        Scroll(this, page, false, false);
        return true;
    case Qt::Key_PageDown:
        Scroll(this, page, true, false);
        return true;
    case Qt::Key_End:
        // Without Ctrl, End and Home belong to the edit and move its cursor within the line.
        if (!ctrl) return false;
        // -2 here and -1 for Ctrl+Home are marks, not positions; they cannot be mistaken for one
        // because the scroll bar's range starts at 0.
        Scroll(this, -2, true, true);
        return true;
    case Qt::Key_Home:
        if (!ctrl) return false;
        Scroll(this, -1, true, true);
        return true;
    case Qt::Key_Up:
        Scroll(this, 1, false, false);
        return true;
    case Qt::Key_Down:
        Scroll(this, 1, true, false);
        return true;
    case Qt::Key_Insert:
        // Shift+Insert is a paste and goes on to the edit.
        if (shift) return false;
        EditRequest(etInsertLine, CurrentEditLine, std::string());
        return true;
    case Qt::Key_Delete:
        // Plain Delete goes on to the edit and removes a character; only with Shift does it remove
        // the program line.
        if (!shift) return false;
        EditRequest(etDeleteLine, CurrentEditLine, std::string());
        return true;
    case Qt::Key_F:
        if (!ctrl) return false;
        FindMenuClick();
        return true;
    case Qt::Key_R:
        if (!ctrl) return false;
        ReplaceClick();
        return true;
    case Qt::Key_Z:
        if (!ctrl) return false;
        // With a handler set, Ctrl+Z undoes in the program source; without one the key goes on to
        // the edit's own undo.
        if (!OnUndo) return false;
        OnUndo();
        return true;
    case Qt::Key_F3:
        FindAgain();
        return true;
    case Qt::Key_F1:
        HelpBtnClick();
        return true;
    default:
        return false;
    }
}

bool TEditorFastForm::FormMouseWheel(QWheelEvent* Wheel) {
    // One line per notch; fine-grained wheels add up to a notch first.
    FWheelDelta += Wheel->angleDelta().y();
    // The remainder is kept between events: three steps of 50 make 150, which scrolls one line up
    // and leaves 30.
    while (FWheelDelta >= WheelNotch) {
        FWheelDelta -= WheelNotch;
        Scroll(this, 1, false, false);
    }
    while (FWheelDelta <= -WheelNotch) {
        FWheelDelta += WheelNotch;
        Scroll(this, 1, true, false);
    }
    // An event that is not accepted may be offered to the parent widget, whose filter would count
    // the same movement again.
    Wheel->accept();
    return true;
}

void TEditorFastForm::closeEvent(QCloseEvent* event) {
    // The window lives as long as its buffer: closing only hides it, once the source agrees.
    event->ignore();
    // Without a handler the window is hidden unasked; a handler returning false keeps it on
    // screen.
    if (OnCloseQuery && !OnCloseQuery()) return;
    // The frame is hidden, not just this widget, which would leave an empty frame behind.
    FFrame->hide();
}
