// TMillWizForm: the block wizard's dialog and its entries in the main editor's context menu. One
// wizard serves the classic window and the tabbed frame; it reaches the text through TDocWizEditor.
#pragma once

#include "editors/MillWiz.h"
#include "editors/WizSketch.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TEditorDocument;

// The editor operations of TWizEditor over an editor window's text control.
class TDocWizEditor : public TWizEditor {
public:
    explicit TDocWizEditor(TEditorDocument& Doc) : FDoc(Doc) {}
    int32_t WizCaretLine() override;
    void WizSetCaretLine(int32_t Line) override;
    int32_t WizLineCount() override;
    std::string WizLine(int32_t Line) override;
    void WizReplaceLine(int32_t Line, const std::string& Text) override;
    void WizInsertLine(int32_t Line, const std::string& Text) override;
    std::string WizPadding() override;
    bool HasSelection();

private:
    TEditorDocument& FDoc;
};

class TMillWizForm : public QDialog {
public:
    explicit TMillWizForm(TEditorDocument& Editor, QWidget* parent = nullptr);
    ~TMillWizForm() override;

    // Adds the wizard's root entry at the end of Menu (the editor's context menu).
    void Initialise(QMenu* Menu);
    // Rebuilds the root entry: "Wizards" with its entries, or "Wizard..." over a selection.
    void Popup();
    // Tag entry x 100 + sub-entry; 0 alters the caret line.
    void PopupClick(int Tag);
    // Prepares the dialog for one use (what PopupClick does before showing it); false when nothing
    // can be altered (the notice was shown).
    bool Prepare(int Tag);
    // "OK": writes the block; true when the dialog may close.
    bool BtnOKClick();
    // The renumbering question after the dialog closed.
    void AfterClose();
    void HeaderPopupClick(int Tag);

    QMenu* FPopup = nullptr;
    // The sketch of the chosen code, shown beside the value fields.
    TWizSketch Sketch;
    QLabel* Image = nullptr;
    TMillWizCore& Core() { return *FCore; }
    QLineEdit* EditFor(int Kind) { return FEdits[static_cast<std::size_t>(Kind)]; }
    std::function<void(void* Sender)> OnRenumber; // the editor's line numbering command
    // The code whose help F1 opens: "G" or "M" and its number.
    std::string HelpToken;
    int HelpNumber = 0;
    // F1 on the wizard or its help button: the code's help through the editor's help key.
    void HelpKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Setup();
    void ShowNoSupport();

    TEditorDocument& FMemo;
    TDocWizEditor FAdapter;
    std::unique_ptr<TMillWizCore> FCore;
    QPointer<QMenu> FMenu; // the editor's menu; it may go before the wizard does
    QComboBox* ComboGCode = nullptr;
    std::array<QLineEdit*, 25> FEdits{};
    std::array<QLabel*, 25> FLabels{};
};
