/*
 * Puts a milling-code wizard on an editor's context menu, inserting new G and M code lines or
 * altering the selected one. An adapter gives the wizard core line-based access to the document's
 * text control, while the form supplies the menu, the dialog and the help. Initialise must attach
 * the submenu before Popup can fill it. A menu click then carries a numeric tag through PopupClick
 * to Prepare, which starts the core in insert or alter mode, and the modal dialog runs until it is
 * accepted or rejected. Header and footer text bypass the core and go straight in through the
 * adapter.
 */
#include "editors/MillWizUnit.h"

#include "core/GeneralUtils.h"
#include "editors/EditorDocument.h"
#include "editors/WizardDialogs.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/RichEdit.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct SubEntry {
    const char* Caption;
    int Code;
};
// M tells which enumeration the Code values of Subs belong to: TMCode when true, TGCode when
// false. Prepare casts on the strength of this flag, so the two must agree.
struct MenuEntry {
    const char* Caption;
    bool M;
    std::vector<SubEntry> Subs;
};

// Popup builds tags from positions in this table and Prepare turns them back into positions, so
// both must read the same order. An entry whose single sub has a null caption becomes a direct
// menu item instead of a submenu. Tags leave two digits for the sub, which limits an entry to 99
// subs.
const std::vector<MenuEntry>& MenuTable() {
    static const std::vector<MenuEntry> table = {
        {"Traverse", false, {{"Fast Traverse", gcG00}, {"Reference", gcG28}}},
        {"Interpolation",
         false,
         {{"Linear", gcG01},
          {"Clockwise Arc", gcG02},
          {"Counter Clockwise Arc", gcG03},
          {"Feed Type", gcG94}}},
        {"Drilling Canned Cycles",
         false,
         {{"High Speed Peck Drilling", gcG73},
          {"Spot Boring", gcG81},
          {"Counter Boring", gcG82},
          {"Deep Hole Peck Drilling", gcG83}}},
        {"Boring Canned Cycles",
         false,
         {{"Boring - No Spindle Stop", gcG85}, {"Boring - Spindle Stop", gcG86}, {"Boring - Dwell", gcG89}}},
        {"Tapping Canned Cycles",
         false,
         {{"Counter Tapping - Left Hand", gcG74}, {"Tapping - Right Hand", gcG84}}},
        {"Cancel Cannned Cycle", false, {{nullptr, gcG80}}},
        {"Cutter Compensation", false, {{nullptr, gcG40}}},
        {"Scaling Operations", false, {{nullptr, gcG51}}},
        {"Rotation Operations", false, {{nullptr, gcG68}}},
        {"Mirror Operations", true, {{"Mirror in X", mcM70}, {"Mirror in Y", mcM71}}},
        {"Spindle Operations", true, {{nullptr, mcM03}}},
        {"Program Operations", true, {{nullptr, mcM00}}},
        {"Sub Program Operations", true, {{nullptr, mcM98}}},
        {"Tool Change", true, {{nullptr, mcM06}}},
    };
    return table;
}

const char* const WizardTitle = "Milling Wizard";

} // namespace

// ---- TDocWizEditor --------------------------------------------------------------------------------

int32_t TDocWizEditor::WizCaretLine() {
    return FDoc.Control()->CaretLine();
}

// A negative index from the control means there is no position to go to, and the caret stays where
// it is.
void TDocWizEditor::WizSetCaretLine(int32_t Line) {
    const int32_t at = FDoc.Control()->LineIndex(Line);
    if (at >= 0) FDoc.Control()->SetSelStart(at);
}

int32_t TDocWizEditor::WizLineCount() {
    return FDoc.Control()->LineCount();
}

std::string TDocWizEditor::WizLine(int32_t Line) {
    return FDoc.Control()->LineText(Line);
}

// An out-of-range line is ignored here, whereas WizInsertLine clamps it. The whole text is set
// again, so the caret's line is saved first and restored afterwards; its column is not kept.
void TDocWizEditor::WizReplaceLine(int32_t Line, const std::string& Text) {
    auto lines = FDoc.Control()->Lines();
    if (Line < 0 || Line >= static_cast<int32_t>(lines.size())) return;
    const int32_t caret = WizCaretLine();
    lines[static_cast<std::size_t>(Line)] = Text;
    FDoc.Control()->SetLines(lines);
    WizSetCaretLine(caret);
}

// A line equal to the line count appends at the end.
void TDocWizEditor::WizInsertLine(int32_t Line, const std::string& Text) {
    auto lines = FDoc.Control()->Lines();
    const int32_t caret = WizCaretLine();
    Line = std::clamp<int32_t>(Line, 0, static_cast<int32_t>(lines.size()));
    lines.insert(lines.begin() + Line, Text);
    FDoc.Control()->SetLines(lines);
    WizSetCaretLine(Line <= caret ? caret + 1 : caret);
}

std::string TDocWizEditor::WizPadding() {
    return FDoc.FormatData.padding;
}

bool TDocWizEditor::HasSelection() {
    return FDoc.Control()->SelLength() > 0;
}

// ---- TMillWizForm ---------------------------------------------------------------------------------

TMillWizForm::TMillWizForm(TEditorDocument& Editor, QWidget* parent)
    : QDialog(parent), FMemo(Editor), FAdapter(Editor), FCore(std::make_unique<TMillWizCore>(FAdapter)) {
    setObjectName("MillWizForm");
    setWindowTitle(WizardTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedWidth(385);
    // The core asks its yes/no questions through this callback; anything but Yes counts as no.
    FCore->Question = [](const std::string& text) {
        return vcl::MessageDlgCaption(WizardTitle, text, vcl::mtConfirmation, vcl::mbYesNo) == vcl::mrYes;
    };
    // The panels must exist before the filters are installed, because findChildren returns just
    // the widgets already created.
    BuildPanels();
    // The form sees keys before its fields do.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// EditArray and WizLetters are parallel: the index of the focused field picks the letter whose
// dimension is drawn. Focus events are passed on after the redraw, so the field still receives
// them.
bool TMillWizForm::eventFilter(QObject* watched, QEvent* event) {
    // Moving into a value field shows that word's dimension on the sketch.
    if (event->type() == QEvent::FocusIn)
        for (std::size_t k = 0; k < EditArray.size(); ++k)
            if (EditArray[k] != nullptr && watched == EditArray[k]) {
                // A scale amount has no dimension of its own: the sketch is only redrawn.
                if (watched == EditXS || watched == EditYS || watched == EditZS)
                    Sketch.DrawLines(FCore->RadiusTab);
                else
                    Sketch.EditEnter(WizLetters[k], FCore->RadiusTab);
                break;
            }
    // F1 is consumed so that it does not travel on from the field to its parent and open help
    // twice. Ctrl+F1 is left to normal handling.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier) == 0) {
        HelpKey();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The help context packs letter and number into one value: 10081 gives G and 81, 20006 gives M and
// 6. Both fields must be set before WizardHelp is called, since it receives the form itself.
void TMillWizForm::HelpKey() {
    const int context = FCore->HelpContext();
    HelpToken = context >= 20000 ? "M" : "G";
    HelpNumber = context - (context >= 20000 ? 20000 : 10000);
    FMemo.WizardHelp(this);
}

TMillWizForm::~TMillWizForm() {
    // Only the wizard's own root entry leaves the editor's menu.
    if (FMenu && FPopup) FMenu->removeAction(FPopup->menuAction());
    // QMenu::addMenu does not take ownership of a menu passed to it, and this one was created
    // without a parent, so it is deleted here.
    delete FPopup;
}

void TMillWizForm::Initialise(QMenu* Menu) {
    FMenu = Menu;
    FPopup = new QMenu("Wizards");
    FPopup->setObjectName("MillWizRoot");
    Menu->addMenu(FPopup);
}

// Rebuilds the entries on each call according to the selection. With a selection there is one
// "Wizard..." action with tag 0, meaning alter; without one, the full submenu for inserting is
// offered.
void TMillWizForm::Popup() {
    if (!FPopup) return;
    FPopup->clear();
    QAction* root = FPopup->menuAction();
    QObject::disconnect(root, &QAction::triggered, nullptr, nullptr);
    if (FAdapter.HasSelection()) {
        FPopup->setTitle("Wizard...");
        // A menu without entries does not open: the root is clicked instead.
        FMenu->removeAction(root);
        auto* alter = FMenu->addAction("Wizard...");
        alter->setObjectName("MillWizAlter");
        QObject::connect(alter, &QAction::triggered, this, [this] { PopupClick(0); });
        return;
    }
    // Clears the alter action left by an earlier call made with a selection. The loop runs over
    // the list returned by actions(), a copy, so removing entries does not disturb it.
    for (QAction* a : FMenu->actions())
        if (a->objectName() == "MillWizAlter") {
            FMenu->removeAction(a);
            delete a;
        }
    // The root is absent after a call with a selection and is added back then; the check prevents
    // a second copy.
    if (!FMenu->actions().contains(root)) FMenu->addMenu(FPopup);
    FPopup->setTitle("Wizards");
    QObject::connect(FPopup->addAction("Header"), &QAction::triggered, this, [this] { HeaderPopupClick(0); });
    QObject::connect(FPopup->addAction("Footer"), &QAction::triggered, this, [this] { HeaderPopupClick(1); });
    int entry = 1;
    for (const MenuEntry& e : MenuTable()) {
        if (e.Subs.size() == 1 && !e.Subs[0].Caption) {
            QAction* a = FPopup->addAction(e.Caption);
            a->setData(entry * 100 + 1);
            const int tag = entry * 100 + 1;
            QObject::connect(a, &QAction::triggered, this, [this, tag] { PopupClick(tag); });
        } else {
            QMenu* sub = FPopup->addMenu(e.Caption);
            int n = 1;
            for (const SubEntry& s : e.Subs) {
                // Entry and sub both count from 1. "Clockwise Arc", second in the second entry,
                // gets 202, and Prepare reads that back as table[1].Subs[1].
                const int tag = entry * 100 + n++;
                QAction* a = sub->addAction(s.Caption);
                a->setData(tag);
                QObject::connect(a, &QAction::triggered, this, [this, tag] { PopupClick(tag); });
            }
        }
        ++entry;
    }
}

// Returns false when there is nothing to show in the dialog, which makes PopupClick stop before
// opening it.
bool TMillWizForm::Prepare(int Tag) {
    if (Tag == 0) {
        if (FCore->BeginAlter() == gcNone) {
            ShowNoSupport();
            return false;
        }
    } else {
        const auto& table = MenuTable();
        const std::size_t entry = static_cast<std::size_t>(Tag / 100 - 1),
                          sub = static_cast<std::size_t>(Tag % 100 - 1);
        // Tags from 1 to 99 give an entry of -1, which wraps to a huge unsigned value and is
        // rejected by the same comparison as one past the end.
        if (entry >= table.size() || sub >= table[entry].Subs.size()) return false;
        const MenuEntry& e = table[entry];
        if (e.M)
            FCore->BeginInsert(gcMCode, static_cast<TMCode>(e.Subs[sub].Code));
        else
            FCore->BeginInsert(static_cast<TGCode>(e.Subs[sub].Code));
    }
    Setup(FCore->FGCode);
    return true;
}

// The result tells whether the input was taken: M codes and the no-code case always succeed, while
// for G codes the answer comes from AddCode.
bool TMillWizForm::BtnOKClick() {
    if (FCore->FGCode == gcMCode) {
        FCore->AddMCode();
        return true;
    }
    if (FCore->FGCode == gcNone) return true;
    return FCore->AddCode(false);
}

// Runs after a cancelled dialog too, so the core's NeedToRenumber flag decides whether the user is
// asked at all.
void TMillWizForm::AfterClose() {
    if (!FCore->NeedToRenumber) return;
    if (vcl::MessageDlgCaption(WizardTitle, TMillWizCore::RenumberQuestion, vcl::mtConfirmation,
                               vcl::mbYesNo) != vcl::mrYes)
        return;
    // The caret line is read before renumbering, as the handler may move the caret. It is then
    // placed one line above the remembered one.
    const int32_t line = FAdapter.WizCaretLine();
    if (OnRenumber) OnRenumber(this);
    FAdapter.WizSetCaretLine(line - 1);
}

void TMillWizForm::PopupClick(int Tag) {
    if (!Prepare(Tag)) return;
    // Any result other than accepted or rejected opens the dialog again.
    while (exec() != QDialog::Accepted && result() != QDialog::Rejected) {
    }
    AfterClose();
}

void TMillWizForm::ShowNoSupport() {
    const std::string caption = FCore->NoSupportCaption();
    if (caption.empty()) {
        vcl::MessageDlgCaption(WizardTitle, "The wizard cannot alter this line.", vcl::mtInformation,
                               {vcl::mbOK});
        return;
    }
    // The caption's first word must be one letter followed by digits, because stoi throws when it
    // finds no number. "G76 ..." splits into G and 76; a caption without a space is used whole.
    const std::string code = caption.substr(0, caption.find(' '));
    TWizNoSuportForm notice(FMemo.window());
    notice.SetCode(std::stoi(code.substr(1)), code.substr(0, 1));
    // Its help button closes it with Cancel and asks for the code's help.
    if (notice.exec() == QDialog::Accepted) return;
    HelpToken = notice.Token;
    HelpNumber = notice.Number;
    FMemo.WizardHelp(this);
}

void TMillWizForm::HeaderPopupClick(int Tag) {
    std::string text;
    if (Tag == 1) {
        text = TMillWizCore::FooterText(FAdapter.WizPadding());
    } else {
        // The header wizard, with the login name as author and the billet in the editor's units.
        THeaderForm header(FMemo.window());
        header.SetUnits(FMemo.FUnits);
        header.SetBilletSize(FMemo.FBilletSize);
        header.SetMachineName(FMemo.FMachineName);
        header.SetAuthorName(GetUser());
        header.Initialise();
        // Cancelling the header dialog leaves the document untouched.
        if (header.exec() != QDialog::Accepted) return;
        text = header.OutString;
    }
    int32_t at = FAdapter.WizCaretLine();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\r', start);
        FAdapter.WizInsertLine(
            at++, text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}
