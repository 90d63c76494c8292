// TMillWizForm: the block wizard's dialog and its entries in the main editor's context menu. One
// wizard serves the classic window and the tabbed frame; it reaches the text through TDocWizEditor.
#pragma once

#include "editors/MillWiz.h"
#include "editors/WizSketch.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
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

    // ---- Panels ----------------------------------------------------------------------------------
    // The column of panels for the chosen code lives in GPanel beside the picture; the others wait
    // hidden in PanelStore.
    QComboBox* ComboGCode = nullptr;
    QPushButton* BtnChangeE = nullptr; // "Change": the code combo box is enabled while it is down
    QLabel* Note = nullptr;
    QWidget* GPanel = nullptr;
    QWidget* PanelStore = nullptr;
    QTabWidget* PCCenterRadius = nullptr; // "Center" (I, J) and "Radius" (R) of an arc
    QSpinBox* EditK = nullptr;            // repeats of a cycle
    QGroupBox *PanelRG = nullptr, *PanelComp = nullptr, *PanelFT = nullptr, *PanelSC = nullptr,
              *PanelRT = nullptr, *PanelMX = nullptr, *PanelMY = nullptr, *PanelSO = nullptr,
              *PanelPO = nullptr, *PanelSPG = nullptr;
    QWidget *PanelC = nullptr, *PanelSP = nullptr, *PanelT = nullptr;
    QCheckBox* CheckCoolant = nullptr;
    QSpinBox *EditRepeats = nullptr, *EditId = nullptr, *EditT = nullptr;
    QLineEdit* EditFile = nullptr;
    QPushButton* BtnFile = nullptr;
    QComboBox* ComboT = nullptr; // the editor's tools by description
    // The panel of a value edit by word kind (for the scale and rotation edits, their own).
    QWidget* PanelOf(QWidget* Edit) const;
    // The edit showing each word kind for the chosen code (empty where the code has none).
    std::array<QWidget*, 25> EditArray{};
    QLineEdit *EditR1 = nullptr, *EditXS = nullptr, *EditYS = nullptr, *EditZS = nullptr, *EditA = nullptr;
    // The panels now in the column, in order.
    std::vector<QWidget*> Shown;

    void Setup(TGCode Code);
    void DisplayPanel();
    int DisplayInterpPanel(int Top);
    int DisplayMiscPanels(int Top);
    int DisplayMCodePanel();
    void Reset();
    // The handlers of the panels.
    void ComboGCodeChange(int Item);
    void GroupGClick(QGroupBox* Group, int Item);
    void GroupMClick(QWidget* Group, int Item);
    void PCCenterRadiusChange(int Tab);
    void EditTChange();
    void ComboTChange();
    void EditPSPChange();
    void EditP3SPChange();
    void BtnP3SPClick();
    void EnablePanel(QWidget* Panel, bool Enable);
    // The scale panels (X, Y, Z and the three scale amounts) and the rotation panels (X, Y, Z, angle).
    void EnableScalePanels(bool Enable);
    void EnableRotPanels(bool Enable);
    TMillWizCore& Core() { return *FCore; }
    // The real-number edit now showing the word kind (nullptr for none or a spin box).
    QLineEdit* EditFor(int Kind) const;
    std::function<void(void* Sender)> OnRenumber; // the editor's line numbering command
    // The code whose help F1 opens: "G" or "M" and its number.
    std::string HelpToken;
    int HelpNumber = 0;
    // F1 on the wizard or its help button: the code's help through the editor's help key.
    void HelpKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNoSupport();
    void BuildPanels();
    void CaptionFollows();
    void EditChange(QWidget* Edit);
    int ItemOf(QGroupBox* Group) const;
    void Check(QGroupBox* Group, int Item);
    bool Changing = false; // the spindle panel is being filled: its group handler waits

    TEditorDocument& FMemo;
    TDocWizEditor FAdapter;
    std::unique_ptr<TMillWizCore> FCore;
    QPointer<QMenu> FMenu;               // the editor's menu; it may go before the wizard does
    std::array<QLineEdit*, 25> FEdits{}; // the real-number edits by word kind, as first assigned
};
