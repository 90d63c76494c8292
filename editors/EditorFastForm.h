// TEditorFastForm: the fast editor's window, a stack of one-line edits over a program it does not
// hold, with its scroll bar, side panel, "&Edit" menu, find and replace dialogs; TEditLine, one of
// those edits; TColorScheme, the dialog of the four colour schemes.
#pragma once

#include "platform/ui/Colors.h"

#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class TFormPosSize;

namespace vclui {
class TFindDialog;
class TReplaceDialog;
} // namespace vclui

// What an edit request asks of the program.
enum TEditType { etEdit, etInsertLine, etInsertAfter, etDeleteLine };

class TEditLine : public QLineEdit {
public:
    explicit TEditLine(QWidget* parent);

    // 0-based program line shown; -1 above the first line, -2 below the last.
    int32_t ProgLineNo = -1;
    // Index of the edit in its window.
    int32_t EditNo = 0;
    // The colours the edit shows (-1 before the first).
    vclui::TColor ShownBack = -1;
    vclui::TColor ShownText = -1;

    // Pasted text of any number of lines other than one.
    std::function<void(void* Sender, const std::vector<std::string>& Lines)> FOnPasteMultiple;
    std::function<void(TEditLine* Edit)> OnEnter;
    std::function<void(TEditLine* Edit)> OnExit;
    std::function<void(TEditLine* Edit)> OnClick;

    // Pastes the text of the clipboard (or of the mouse selection): one line goes into the edit in
    // place of its selection, any other number of lines goes to FOnPasteMultiple.
    void WMPaste(QClipboard::Mode Mode = QClipboard::Clipboard);
    void PasteText(const std::string& Text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class TColorScheme : public QDialog {
public:
    explicit TColorScheme(QWidget* owner);

    int32_t ColorScheme() const { return FColorScheme; }
    // Scheme n (scheme 1's button for a number outside 1 to 4) and its colours.
    void SetColorScheme(int32_t n);
    void SetupColors();
    // Shows the dialog modally; OK keeps the scheme chosen in it, Cancel goes back to the scheme it
    // had when it opened. True on OK.
    bool Execute();

    std::array<QPushButton*, 4> Opt{};
    std::array<QLineEdit*, 4> OptE{};
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    vclui::TColor TextColor = vclui::clBlack;
    vclui::TColor BackColor = vclui::clWhite;
    vclui::TColor RunningColor = 0;
    vclui::TColor HighliteColor = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Opt1Click(int32_t Tag);
    int32_t FColorScheme = 1;
};

class TEditorFastForm : public QWidget {
public:
    static constexpr int32_t HelpContext = 900;
    static constexpr int32_t EditMenuHelpContext = 901;

    // Placed in owner's MDI area without border icons when owner has one.
    explicit TEditorFastForm(QWidget* owner);
    ~TEditorFastForm() override;

    // The window's frame in the MDI area (the window itself outside one).
    QWidget* Frame() const { return FFrame; }

    // ---- Edits ------------------------------------------------------------------------------------
    int32_t NumLines() const { return FDisplayedLines; }
    // n new edits, then a redisplay request.
    void SetNumLines(int32_t n);
    void CreateLines(int32_t n);
    void DestroyLines();
    const std::vector<TEditLine*>& Lines() const { return TextList; }
    // Shows text in an edit without reporting it; the focused edit's line becomes the focused line.
    void SetEditText(TEditLine* Edit, const std::string& Text);
    void SetEditColors(TEditLine* Edit, vclui::TColor Back, vclui::TColor Text);
    // The edit that has (or last had) the focus in this window; null when none.
    TEditLine* ActiveEdit() const { return FActiveEdit; }
    // Gives edit Index the focus when it exists and is enabled; true when it did.
    bool FocusEdit(int32_t Index);
    void DisableEditor(bool Yes);
    bool Disabled() const { return FDisabled; }

    // ---- Status -------------------------------------------------------------------------------------
    void UpdateStatus();
    void HighLiteLine(int32_t n);
    int32_t FocusedLine() const { return CurrentEditLine; }
    void SetLastLineNo(int32_t n) { LastLineNo = n; }
    int32_t GetLastLineNo() const { return LastLineNo; }
    void SetSideCaption(const std::string& Text);
    // Scroll range 0..Count and the position, without a scroll request.
    void SetScrollRange(int32_t Count);
    void SetScrollPosition(int32_t Position);

    // ---- Commands -----------------------------------------------------------------------------------
    void ColorScheme1Click();
    void FindMenuClick();
    void FindDialogFind();
    void FindAgain();
    void ReplaceClick();
    void ReplaceDialogFind();
    void ReplaceDialogReplace();
    void ItemHelpClick();
    void HelpBtnClick();
    void PasteMultiple(void* Sender, const std::vector<std::string>& Lines);

    // ---- Events the source sets ---------------------------------------------------------------------
    std::function<void(void* Sender, int32_t Amount, bool Down, bool Absolute)> OnScroll;
    std::function<void(void* Sender, TEditType Change, int32_t Line, const std::string& Text)>
        OnEditChangeEvent;
    std::function<void(void* Sender, const std::string& Text, bool Up)> OnFindText;
    std::function<void(void* Sender, const std::string& Find, const std::string& Replace, bool All,
                       bool FromBeginning)>
        OnReplaceText;
    std::function<void(void* Sender, const std::string& Block)> OnItemHelp;
    // The "Undo (Ctrl-Z)" item's click handler.
    std::function<void()> OnUndo;
    // Closing the window was asked for: false keeps it open.
    std::function<bool()> OnCloseQuery;

    // ---- Controls -----------------------------------------------------------------------------------
    QWidget* EditPanel;
    QWidget* Panel1;
    QScrollBar* ScrollBar;
    QWidget* SidePanel;
    QLabel* SidePanelCaption;
    QPushButton* speed;
    QPushButton* ItemHelp;
    QPushButton* HelpBtn;
    QLabel* LineText;
    QLabel* TotalLines;
    QMenu* EditorFastMenu;
    QAction* Undo;
    QAction* FindMenu;
    QAction* Replace;
    QAction* Preferences1;
    QAction* ColorScheme1;
    vclui::TFindDialog* FindDialog;
    vclui::TReplaceDialog* ReplaceDialog;
    TFormPosSize* FormPosSize1 = nullptr;
    TColorScheme* CSForm;

    bool AllowEditing = true;
    bool AllowScrollBar = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenu();
    void CreateSidePanel();
    void ApplyHeight();
    bool FormKeyDown(QKeyEvent* Key);
    bool FormMouseWheel(QWheelEvent* Wheel);
    void EditChanged(TEditLine* Edit);
    void EditEntered(TEditLine* Edit);
    void EditExit(TEditLine* Edit);
    void EditClick(TEditLine* Edit);
    void Scroll(void* Sender, int32_t Amount, bool Down, bool Absolute);
    void EditRequest(TEditType Change, int32_t Line, const std::string& Text);

    QWidget* FFrame = nullptr;
    int32_t FDisplayedLines = 0;
    bool SettingHeight = false;
    bool FDisabled = false;
    bool ReplaceFromBeg = false;
    std::vector<TEditLine*> TextList;
    TEditLine* FActiveEdit = nullptr;
    int32_t CurrentEditLine = 0;
    int32_t LastLineNo = 0;
    int32_t FWheelDelta = 0;
};
