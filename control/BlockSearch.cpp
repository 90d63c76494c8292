/*
 * Restarts a program part-way by scanning up to a target line and then rebuilding the machine
 * state found there. Search hands the line to FOnBlockSearch and raises FSearching;
 * FinishedSearching later copies the last parsed block into FLast, FSpeed and the labels and
 * lowers the flag. Restart and the page buttons both work from that stored state, so a scan has to
 * finish before their moves mean anything. Moves, tool changes, M codes and the program start
 * leave through callbacks, and Restart looks at CancelSearching between its steps.
 */
#include "control/BlockSearch.h"

#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/GeneralUtils.h"
#include "core/ToolOffsets.h"
#include "core/convert.h"
#include "interpreter/ParsedOutput.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ChildWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kHistorySection = "BLOCK SEARCH HISTORY";
constexpr const char* kCaption = "Block Search . . .";

QLabel* Text(QWidget* parent, QVBoxLayout* layout, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text, const char* hint) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    if (hint != nullptr && *hint != 0) button->setToolTip(QString::fromUtf8(hint));
    return button;
}

// A caption and its value on one line.
QLabel* Value(QWidget* parent, QVBoxLayout* layout, const char* caption, const char* name) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(caption), parent));
    auto* value = new QLabel(parent);
    value->setObjectName(QString::fromUtf8(name));
    row->addWidget(value, 1);
    layout->addLayout(row);
    return value;
}

// M13 and M14 count as spindle starts like M3 and M4, so DoMCode and Restart send the speed ahead
// of them as well.
bool IsSpindleOn(int32_t M) {
    return M == 3 || M == 4 || M == 13 || M == 14;
}

} // namespace

TBlockSearchForm::TBlockSearchForm(QWidget* owner, vcl::TCustomIniFile* Ini) : FIni(Ini) {
    setObjectName(QStringLiteral("BlockSearchForm"));
    setProperty("HelpContext", HelpContext);
    auto* layout = new QVBoxLayout(this);
    CNCBlock = new QLabel(QStringLiteral("The line which you will restart the program from"), this);
    CNCBlock->setObjectName(QStringLiteral("CNCBlock"));
    layout->addWidget(CNCBlock);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages, 1);

    // Page 0: the target line.
    auto* searchPage = new QWidget(Pages);
    searchPage->setObjectName(QStringLiteral("SearchLine"));
    auto* s = new QVBoxLayout(searchPage);
    Text(searchPage, s, "Select the CNC program line number you wish to restart the program from ...");
    Text(searchPage, s, "Select a target block:");
    TargetLine = new QComboBox(searchPage);
    TargetLine->setObjectName(QStringLiteral("TargetLine"));
    TargetLine->setEditable(true);
    // The combo must not add typed text by itself; TargetLineExit inserts the cleaned number
    // instead.
    TargetLine->setInsertPolicy(QComboBox::NoInsert);
    TargetLine->lineEdit()->setMaxLength(10);
    s->addWidget(TargetLine);
    Text(searchPage, s, "or, use the current editor position:");
    GetButton = Button(searchPage, "GetButton", "Get ...", "");
    s->addWidget(GetButton);
    Text(searchPage, s, "Select AUTO mode and restart your program:");
    RestartButton =
        Button(searchPage, "RestartButton", "Restart", "Continue execution of program from this block");
    s->addWidget(RestartButton);
    SearchButton = Button(searchPage, "SearchButton", "Search", "");
    // The button stays hidden because NextPage and Restart start the scan themselves.
    SearchButton->hide();
    s->addWidget(SearchButton);
    Pages->addWidget(searchPage);

    // Page 1: the tool.
    auto* toolPage = new QWidget(Pages);
    toolPage->setObjectName(QStringLiteral("ToolPage"));
    auto* t = new QVBoxLayout(toolPage);
    Text(toolPage, t,
         "After scanning the program, this is the last tool called. Press the button to change to this tool "
         "...");
    TVal = Value(toolPage, t, "Tool:", "TVal");
    ChangeToolButton = Button(toolPage, "ChangeToolButton", "Change Tool", "");
    t->addWidget(ChangeToolButton);
    Pages->addWidget(toolPage);

    // Page 2: S and M codes.
    auto* smPage = new QWidget(Pages);
    smPage->setObjectName(QStringLiteral("SMCodePage"));
    auto* m = new QVBoxLayout(smPage);
    Text(smPage, m,
         "The last used (top of list) S and M codes have been found. You may now execute these in any order "
         "...");
    Text(smPage, m, "M Code(s):");
    McodeList = new QComboBox(smPage);
    McodeList->setObjectName(QStringLiteral("McodeList"));
    McodeList->setEditable(true);
    McodeList->setToolTip(QStringLiteral("M Code - Machine function code"));
    m->addWidget(McodeList);
    SVal = Value(smPage, m, "S Code:", "SVal");
    SVal->setToolTip(QStringLiteral("S Code - programmed spindle speed setting"));
    Text(smPage, m, "Hint - Running M3 or M4 will start the spindle at this speed");
    DoMCodeButton = Button(smPage, "DoMCodeButton", "Do M Code", "Execute the selected M Code now");
    m->addWidget(DoMCodeButton);
    Pages->addWidget(smPage);

    // Page 3: the axes.
    auto* axesPage = new QWidget(Pages);
    axesPage->setObjectName(QStringLiteral("RunAxesPage"));
    auto* a = new QVBoxLayout(axesPage);
    Text(axesPage, a,
         "You are now ready to position the axes to where they would have been BEFORE the line you will run "
         "from ...");
    Text(axesPage, a, "Move each axis individually:");
    MoveXButt = Button(axesPage, "MoveXButt", "X", "Move X axis ONLY to previous position");
    MoveYButt = Button(axesPage, "MoveYButt", "Y", "Move Y axis to previous position");
    MoveZButt = Button(axesPage, "MoveZButt", "Z", "Move Z axis to previous position");
    auto* axisRow = new QHBoxLayout;
    for (QPushButton* b : {MoveXButt, MoveYButt, MoveZButt})
        axisRow->addWidget(b);
    a->addLayout(axisRow);
    Text(axesPage, a, "Move all axes at once");
    MoveAllButt = Button(axesPage, "MoveAllButt", "All", "Move all axes to previous blocks position");
    a->addWidget(MoveAllButt);
    // These labels sit in no layout and stay hidden; they only hold the scan result as text.
    for (QLabel** v : {&GVal, &XVal, &YVal, &ZVal, &FVal}) {
        *v = new QLabel(axesPage);
        (*v)->hide();
    }
    Pages->addWidget(axesPage);

    // Page 4: run.
    auto* runPage = new QWidget(Pages);
    runPage->setObjectName(QStringLiteral("RunProgPage"));
    auto* r = new QVBoxLayout(runPage);
    Text(runPage, r, "Now, select AUTOmatic mode and start the cycle ...");
    StartButton = Button(runPage, "StartButton", "Start", "Continue execution of program from this block");
    r->addWidget(StartButton);
    Pages->addWidget(runPage);

    auto* bottom = new QHBoxLayout;
    HelpButton = Button(this, "HelpButton", "Help", "Get help about this item");
    PrevButton = Button(this, "PrevButton", "< Prev", "");
    NextButton = Button(this, "NextButton", "Next >", "");
    AdvancedMode = new QCheckBox(QStringLiteral("Advanced mode"), this);
    AdvancedMode->setObjectName(QStringLiteral("AdvancedMode"));
    bottom->addWidget(HelpButton);
    bottom->addWidget(PrevButton);
    bottom->addWidget(NextButton);
    bottom->addWidget(AdvancedMode);
    layout->addLayout(bottom);

    // Connected once all the widgets exist, because loading the history below changes the edit
    // text and TargetLineChange uses NextButton. theInput is still null at that point, so CNCBlock
    // keeps its opening prompt.
    connect(TargetLine, &QComboBox::editTextChanged, this, [this] { TargetLineChange(); });
    connect(TargetLine->lineEdit(), &QLineEdit::editingFinished, this, [this] { TargetLineExit(); });
    // Every button acts on the cleaned number, as when the combo loses the focus first.
    auto act = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] {
            TargetLineExit();
            f();
        });
    };
    act(GetButton, [this] {
        if (FOnGetCurrentBlock) FOnGetCurrentBlock(this);
    });
    act(RestartButton, [this] { Restart(); });
    act(SearchButton, [this] { Search(); });
    act(ChangeToolButton, [this] { ChangeTool(); });
    act(DoMCodeButton, [this] { DoMCode(); });
    act(MoveXButt, [this] { MoveAxes(true, false, false); });
    act(MoveYButt, [this] { MoveAxes(false, true, false); });
    act(MoveZButt, [this] { MoveAxes(false, false, true); });
    act(MoveAllButt, [this] { MoveAxes(true, true, true); });
    act(StartButton, [this] { Start(); });
    act(NextButton, [this] { NextPage(); });
    act(PrevButton, [this] { PrevPage(); });
    connect(HelpButton, &QPushButton::clicked, this, [] { vcl::Application.HelpContext(HelpContext); });
    connect(AdvancedMode, &QCheckBox::toggled, this, [this] { UpdatePageButtons(); });

    // The line numbers are the key names of the section; the stored values carry nothing. Keys
    // beyond MaxHistory are not loaded.
    if (FIni != nullptr) {
        vcl::TStringList keys;
        FIni->ReadSection(kHistorySection, keys);
        for (int i = 0; i < keys.Count() && TargetLine->count() < MaxHistory; ++i)
            TargetLine->addItem(QString::fromStdString(keys[i]));
    }
    if (TargetLine->count() > 0) TargetLine->setCurrentIndex(0);
    CancelSearching = false;

    FFrame = PlaceChildWindow(this, owner);
    SetChildWindowCaption(this, FFrame, QString::fromUtf8(kCaption));
}

// The section is erased before writing, so entries that dropped out of the combo do not survive in
// the ini file. The ini object therefore has to outlive this window.
TBlockSearchForm::~TBlockSearchForm() {
    if (FIni != nullptr) {
        FIni->EraseSection(kHistorySection);
        for (const std::string& line : History())
            FIni->WriteString(kHistorySection, line, "HISTORY");
    }
    if (FFrame != nullptr && FFrame != this) {
        // The MDI frame goes with the window.
        FFrame->setParent(nullptr);
        // Deletion is left to the event loop, since deleting a parent from inside its child's
        // destructor would destroy the child twice.
        FFrame->deleteLater();
    }
}

// Each show starts over on the first page with the later pages disabled until a scan has finished.
void TBlockSearchForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowFirstPage();
    EnableButtons(false);
    StartButton->setEnabled(false);
}

// ---- Target line ----------------------------------------------------------------------------------

int32_t TBlockSearchForm::TargetNumber() const {
    // Text that yields no integer counts as 0, which keeps the Next button disabled on the first
    // page.
    return vcl::StrToIntDef(StrToValidNumber(TargetLine->currentText().toStdString()), 0);
}

std::vector<std::string> TBlockSearchForm::History() const {
    std::vector<std::string> lines;
    for (int i = 0; i < TargetLine->count(); ++i)
        lines.push_back(TargetLine->itemText(i).toStdString());
    return lines;
}

// Setting the same number again emits no change signal, so the explicit call makes sure the block
// text is read afresh.
void TBlockSearchForm::SetTargetLine(int32_t Line) {
    TargetLine->setEditText(QString::number(Line));
    TargetLineChange();
}

// Runs on every edit of the text, so it only reads the number and leaves cleaning to
// TargetLineExit. A number of 0 or less shows no program text, and without theInput the label is
// left alone.
void TBlockSearchForm::TargetLineChange() {
    const int32_t line = TargetNumber();
    if (theInput != nullptr)
        CNCBlock->setText(QString::fromStdString("Block: " + std::to_string(line) + ":" +
                                                 (line > 0 ? theInput->GetLineNumber(line) : std::string())));
    NextButton->setEnabled(line > 0);
}

// Text that cleans to nothing empties the edit and adds no history. A number already listed keeps
// its place, while a new one goes on top.
void TBlockSearchForm::TargetLineExit() {
    const std::string cleaned = StrToValidNumber(TargetLine->currentText().toStdString());
    const QString text = QString::fromStdString(cleaned);
    if (TargetLine->currentText() != text) TargetLine->setEditText(text);
    if (cleaned.empty()) return;
    // findText compares whole texts by default, so 12 is added even when 120 is listed.
    if (TargetLine->findText(text) < 0) TargetLine->insertItem(0, text);
    // With 20 entries a new number makes 21, and the bottom one is dropped.
    while (TargetLine->count() > MaxHistory)
        TargetLine->removeItem(TargetLine->count() - 1);
    // Inserting or removing items can move the current index and change the edit text with it, so
    // the number is set once more.
    TargetLine->setEditText(text);
}

// ---- Search ----------------------------------------------------------------------------------------

void TBlockSearchForm::EnableButtons(bool On) {
    // Page 0 is skipped, so the target line can still be changed while the other pages are locked.
    for (int i = 1; i < Pages->count(); ++i)
        Pages->widget(i)->setEnabled(On);
    StartButton->setEnabled(On);
}

// Without a handler nothing is started and FSearching stays false, so WaitForSearch returns at
// once. The flag is raised before the callback because the handler may finish the scan before it
// returns. Override cursors stack, so each started search needs its own FinishedSearching.
void TBlockSearchForm::Search() {
    if (!FOnBlockSearch) return;
    FSearching = true;
    SetChildWindowCaption(this, FFrame, QStringLiteral("Please wait . . ."));
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    EnableButtons(false);
    FOnBlockSearch(this, TargetNumber());
}

// Ends a scan. With an empty or absent ParseList the earlier values stay, yet the pages are still
// enabled and the flag is lowered, so WaitForSearch cannot hang on a scan that found nothing.
void TBlockSearchForm::FinishedSearching() {
    if (ParseList != nullptr && ParseList->Count() > 0) {
        const TParsedObj& last = ParseList->Items(ParseList->Count() - 1);
        const int32_t tool = LastTool();
        TVal->setText(tool > 0 ? QString::number(tool) : QStringLiteral("????"));
        McodeList->clear();
        // Inserting at the top reverses the order: codes 3, 8, 5 are listed as 5, 8, 3, and the
        // newest is selected.
        for (int32_t code : ParseList->MCodeArray)
            McodeList->insertItem(0, QString::number(code));
        McodeList->setCurrentIndex(McodeList->count() > 0 ? 0 : -1);
        FSpeed = last.S;
        SVal->setText(QString::number(last.S));
        GVal->setText(QString::number(last.G));
        // Starting from a fresh record keeps fields of an earlier scan out of the later moves.
        FLast = TCNC_data();
        FLast.X = last.X;
        FLast.Y = last.Y;
        FLast.Z = last.Z;
        FLast.F = last.F;
        // Only the label texts are converted to FUnits; the moves use the unrounded numbers in
        // FLast.
        XVal->setText(QString::fromStdString(FloatToStrU(last.X, FUnits)));
        YVal->setText(QString::fromStdString(FloatToStrU(last.Y, FUnits)));
        ZVal->setText(QString::fromStdString(FloatToStrU(last.Z, FUnits)));
        FVal->setText(QString::fromStdString(FloatToStrU(last.F, FUnits)));
    }
    EnableButtons(true);
    // The cursor is restored only if Search set it, so a call without a running search does not
    // remove an override that belongs to someone else.
    if (FSearching && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::restoreOverrideCursor();
    FSearching = false;
    SetChildWindowCaption(this, FFrame, QString::fromUtf8(kCaption));
}

// Labels already filled keep their old units until the next FinishedSearching.
void TBlockSearchForm::SetUnits(TUnits Units) {
    FUnits = Units;
}

// Returns the last tool in the array, or 0 when there is no list or no tool was called; callers
// take 0 as no tool change.
int32_t TBlockSearchForm::LastTool() const {
    if (ParseList == nullptr || ParseList->ToolArray.empty()) return 0;
    return ParseList->ToolArray.back();
}

// The newest spindle code before the target line: a later M5 means the spindle is off there.
int32_t TBlockSearchForm::SpindleCode() const {
    // Walks back from the newest code and stops at the first that concerns the spindle: 5, 4, 8
    // gives 4, while 3, 8, 5 gives 0.
    if (ParseList == nullptr) return 0;
    for (auto it = ParseList->MCodeArray.rbegin(); it != ParseList->MCodeArray.rend(); ++it) {
        if (*it == 5) return 0;
        if (IsSpindleOn(*it)) return *it;
    }
    return 0;
}

// Coolant is on at the target line when its newest coolant code is M8 (not a later M9).
bool TBlockSearchForm::CoolantOn() const {
    // Other codes are passed over: 9, 8, 3 gives true and 8, 9, 3 gives false.
    if (ParseList == nullptr) return false;
    for (auto it = ParseList->MCodeArray.rbegin(); it != ParseList->MCodeArray.rend(); ++it) {
        if (*it == 9) return false;
        if (*it == 8) return true;
    }
    return false;
}

// ---- Page commands ---------------------------------------------------------------------------------

void TBlockSearchForm::SendRequest(TRequestType Type, int32_t IntVar, long double RealVar) {
    // The request is rebuilt from defaults so nothing of the previous one leaks in. It stays
    // readable in MachineRequest afterwards, including anything the handler changed in it.
    MachineRequest = TRequestData();
    MachineRequest.RequestType = Type;
    MachineRequest.IntVar = IntVar;
    MachineRequest.RealVar = RealVar;
    if (FMachineRequestEvent) FMachineRequestEvent(this, MachineRequest);
}

void TBlockSearchForm::ChangeTool() {
    const int32_t tool = LastTool();
    if (tool <= 0) {
        vcl::ShowMessage("Sorry, invalid tool number\r- make sure there is a tool called (eg T1 M6) at the "
                         "beginning of the program");
        return;
    }
    SendRequest(rTCodeExecute, tool);
}

void TBlockSearchForm::DoMCode() {
    const std::string text = McodeList->currentText().toStdString();
    // An empty entry or one starting with a question mark is not a code and is ignored without a
    // message.
    if (text.empty() || text[0] == '?') return;
    const int32_t code = vcl::StrToIntDef(StrToValidNumber(text), 0);
    if (code <= 0) return;
    // The speed goes out first so that the spindle starts at the program's S value; codes such as
    // M5 or M8 are sent alone.
    if (IsSpindleOn(code)) SendRequest(rSpeedMan, FSpeed);
    SendRequest(rMCodeExecute, code);
}

// The fourth coordinate is always passed as not given. Feed and speed come from the last scan, so
// before any scan they still hold their initial values.
void TBlockSearchForm::Move(double X, double Y, double Z, bool Rapid) {
    LinearRequest = TLinearMove();
    LinearRequest.EndPos = {X, Y, Z, NotGivenReal};
    LinearRequest.Feed = FLast.F;
    LinearRequest.Speed = FSpeed;
    LinearRequest.Rapid = Rapid;
    if (FOnLinearRequest) FOnLinearRequest(this, LinearRequest, true);
}

// The window's buttons pass either one axis or all three. With one axis only its own button is
// locked; a move of all axes locks all four.
void TBlockSearchForm::MoveAxes(bool X, bool Y, bool Z) {
    std::vector<QPushButton*> buttons;
    if (X && Y && Z)
        buttons = {MoveXButt, MoveYButt, MoveZButt, MoveAllButt};
    else
        buttons = {X ? MoveXButt : Y ? MoveYButt : MoveZButt};
    // Locked while the callback runs, so a click handled during it cannot send the same move
    // again.
    for (QPushButton* b : buttons)
        b->setEnabled(false);
    Move(X ? FLast.X : NotGivenReal, Y ? FLast.Y : NotGivenReal, Z ? FLast.Z : NotGivenReal, false);
    for (QPushButton* b : buttons)
        b->setEnabled(true);
}

void TBlockSearchForm::Start() {
    if (FOnProgramRun) FOnProgramRun(this, TargetNumber());
}

void TBlockSearchForm::ShowFirstPage() {
    Pages->setCurrentIndex(0);
    UpdatePageButtons();
}

// On the first page Next needs a target above 0, and both buttons are visible only in advanced
// mode. On later pages they are always visible, and with five pages Next is disabled at index 4.
void TBlockSearchForm::UpdatePageButtons() {
    const int page = Pages->currentIndex();
    const bool first = page == 0;
    NextButton->setEnabled(first ? TargetNumber() > 0 : page < Pages->count() - 1);
    PrevButton->setEnabled(!first);
    NextButton->setVisible(!first || AdvancedMode->isChecked());
    PrevButton->setVisible(!first || AdvancedMode->isChecked());
    AdvancedMode->setVisible(first);
}

// The page index is read before the scan and used after it, because messages are processed while
// waiting. Going back to the first page and pressing Next scans again.
void TBlockSearchForm::NextPage() {
    const int page = Pages->currentIndex();
    if (page == 0) {
        Search();
        // The scan runs on the message loop; the next page shows what it found.
        WaitForSearch();
    }
    // Leaving the tool page selects the scanned tool in ToolData, whether or not Change Tool was
    // pressed.
    if (page == 1 && ToolData != nullptr && LastTool() > 0) ToolData->SetCurrentIndex(LastTool());
    if (page < Pages->count() - 1) Pages->setCurrentIndex(page + 1);
    UpdatePageButtons();
}

void TBlockSearchForm::PrevPage() {
    const int page = Pages->currentIndex();
    if (page > 0) Pages->setCurrentIndex(page - 1);
    UpdatePageButtons();
}

// ---- Restart ---------------------------------------------------------------------------------------

void TBlockSearchForm::WaitForSearch() {
    // Cancelling ends only this wait; FSearching stays set until FinishedSearching is called.
    while (FSearching && !CancelSearching)
        vcl::DelayKeepCursor(1);
}

// A cancel that arrives during the pause is seen by the check that follows it in Restart.
void TBlockSearchForm::Wait() {
    vcl::DelayKeepCursor(StepWait);
}

// Runs the whole sequence: scan, raise Z, change the tool, spindle and coolant on, travel in X and
// Y, lower Z, then offer to run. The order matters, because Z has to be up before the tool change
// and the sideways travel.
void TBlockSearchForm::Restart() {
    // Clears a cancel left from an earlier run; otherwise WaitForSearch would return before the
    // scan had ended.
    CancelSearching = false;
    // The safe height is the machine zero point in program co-ordinates, or the position the machine
    // gives for it.
    TXYZPos safe{};
    // A position supplied by the machine is used as it is; only the zero point is converted to
    // program co-ordinates.
    if (!(FOnSafePosition && FOnSafePosition(safe)) && Convertor != nullptr)
        Convertor->FromMachineCoOrdsQuick(safe);

    Search();
    // The scan runs on the message loop; Restart goes on once it has ended.
    WaitForSearch();
    Wait();
    if (CancelSearching) return;
    Move(NotGivenReal, NotGivenReal, safe.Z, true);
    Wait();
    // When the program called no tool up to the target line, the fitted tool stays.
    if (!CancelSearching && LastTool() > 0) {
        SendRequest(rTCodeExecute, LastTool());
        Wait();
    }
    if (CancelSearching) return;

    // Only what is on at the target line is switched on again.
    if (const int32_t spindle = SpindleCode(); spindle != 0) {
        // Speed before the start code, with a cancel check between them because the handler may
        // let messages through.
        SendRequest(rSpeedMan, FSpeed);
        if (CancelSearching) return;
        SendRequest(rMCodeExecute, spindle);
    }
    if (CancelSearching) return;
    if (CoolantOn()) {
        SendRequest(rMCodeExecute, 8);
        if (CancelSearching) return;
    }
    // X and Y travel together while Z is still at the safe height; Z is lowered only after this.
    Move(FLast.X, FLast.Y, NotGivenReal, true);
    Wait();
    if (CancelSearching) return;
    // Rapid travel stops 5 above the target and the rest is done at the program's feed: with
    // FLast.Z at -2 it goes rapidly to 3, then feeds to -2.
    Move(NotGivenReal, NotGivenReal, FLast.Z + 5, true);
    Wait();
    if (CancelSearching) return;
    Move(NotGivenReal, NotGivenReal, FLast.Z, false);
    Wait();
    if (CancelSearching) return;
    // The question appears only when a run handler is set, and the program starts only on OK. The
    // target number is read from the combo again at that moment.
    if (FOnProgramRun &&
        vcl::MessageDlg("Run program now ?", vcl::mtConfirmation, vcl::mbOKCancel) == vcl::mrOk)
        FOnProgramRun(this, TargetNumber());
}
